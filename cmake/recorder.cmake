# Recordings: GIF through giflib, PNG through libpng, videos through the
# ffmpeg program at run time. Debian's giflib has no CMake config.
find_package(PNG REQUIRED)
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY NAMES gif REQUIRED)

target_sources(yex_host PRIVATE
  src/host/recorder/recorder.cpp
  src/host/recorder/timeline.cpp
  src/host/recorder/images.cpp
  src/host/recorder/gif_writer.cpp
  src/host/recorder/video.cpp)
target_include_directories(yex_host PRIVATE "${GIF_INCLUDE_DIR}")
target_link_libraries(yex_host PUBLIC PNG::PNG "${GIF_LIBRARY}")

if(YEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(recorder_tests tests/recorder_test.cpp)
  target_link_libraries(recorder_tests PRIVATE yex_host GTest::gtest_main)
  target_compile_definitions(recorder_tests PRIVATE YEX_BINARY="$<TARGET_FILE:yexintro>")
  add_dependencies(recorder_tests yexintro)
  gtest_discover_tests(recorder_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
