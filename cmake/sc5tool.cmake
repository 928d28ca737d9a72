# SCREEN 5 pictures: the loader behind --picture, PNG import and export, the
# yex-sc5 tool, and the program that draws the built-in artwork.
find_package(PNG REQUIRED)
target_sources(yex_host PRIVATE src/host/sc5_png.cpp)
target_link_libraries(yex_host PUBLIC PNG::PNG)

add_executable(yex-sc5 tools/yex_sc5.cpp)
target_link_libraries(yex-sc5 PRIVATE yex_host)

# The artwork's source is a program: tools/logo/ draws it as an indexed PNG,
# and yex-sc5 turns that into assets/intro.sc5. `--target artwork` redraws
# the committed file; a test checks that it is what the source gives.
add_library(yex_logo STATIC tools/logo/logo.cpp)
target_include_directories(yex_logo PUBLIC tools/logo)
target_link_libraries(yex_logo PUBLIC yex_host)
add_executable(yex-logo tools/logo/main.cpp)
target_link_libraries(yex-logo PRIVATE yex_logo yex_host)
add_custom_target(artwork
  COMMAND yex-logo "${CMAKE_BINARY_DIR}/intro.png"
  COMMAND yex-sc5 from-png "${CMAKE_BINARY_DIR}/intro.png" "${CMAKE_SOURCE_DIR}/assets/intro.sc5"
  COMMAND yex-sc5 render "${CMAKE_SOURCE_DIR}/assets/intro.sc5" "${CMAKE_SOURCE_DIR}/docs/intro-4x.png" --scale 4
  DEPENDS yex-logo yex-sc5
  COMMENT "Drawing assets/intro.sc5 from tools/logo"
  VERBATIM)

if(YEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(yex_sc5_tests
    tests/sc5_file_test.cpp
    tests/sc5_png_test.cpp
    tests/sc5_tool_test.cpp
    tests/sc5_art_test.cpp)
  target_link_libraries(yex_sc5_tests PRIVATE yex_host yex_logo GTest::gtest_main)
  target_compile_definitions(yex_sc5_tests PRIVATE
    YEX_SC5_TOOL="$<TARGET_FILE:yex-sc5>"
    YEX_LOGO_TOOL="$<TARGET_FILE:yex-logo>"
    YEX_BINARY="$<TARGET_FILE:yexintro>"
    YEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(yex_sc5_tests yex-sc5 yex-logo yexintro)
  gtest_discover_tests(yex_sc5_tests DISCOVERY_TIMEOUT 60)
endif()
