# Checks beyond the unit tests: the effects' dumps held to their recorded
# digests, a soak test on the virtual clock, and (with YEX_FUZZ, under Clang) the fuzz targets.
# scripts/checks.sh runs the sanitizer, warning, fuzz and memcheck builds.

option(YEX_FUZZ "Build the libFuzzer targets (Clang)" OFF)

if(YEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # Whole cycles of both effects on the virtual clock; seconds long.
  add_executable(yex_soak_tests tests/soak_test.cpp)
  target_link_libraries(yex_soak_tests PRIVATE yex_host GTest::gtest_main)
  gtest_discover_tests(yex_soak_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS soak TIMEOUT 600)

  # Every byte of the effects' dumps as recorded (cmake/dump_digests.txt).
  add_test(NAME dump_digests
           COMMAND ${CMAKE_COMMAND} -DYEXINTRO=$<TARGET_FILE:yexintro> -DPICTURE=${YEX_PICTURE}
                   -DDIGESTS=${CMAKE_SOURCE_DIR}/cmake/dump_digests.txt -P ${CMAKE_SOURCE_DIR}/cmake/dump_digests.cmake)
  set_tests_properties(dump_digests PROPERTIES LABELS digest SKIP_REGULAR_EXPRESSION "SKIPPED:" TIMEOUT 600)
endif()

# The fuzz targets: libFuzzer under Clang. The fuzz preset builds the whole
# program with coverage and the sanitizers (-fsanitize=fuzzer-no-link,
# address, undefined); the targets link libFuzzer's main.
if(YEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "YEX_FUZZ needs Clang (libFuzzer); use the fuzz preset")
  endif()
  add_executable(yexintro-fuzz-sc5 fuzz/fuzz_sc5.cpp)
  target_link_libraries(yexintro-fuzz-sc5 PRIVATE yex_host)
  target_link_options(yexintro-fuzz-sc5 PRIVATE -fsanitize=fuzzer)

  # main.cpp itself, without its main, so that the target parses exactly as
  # the program does.
  add_executable(yexintro-fuzz-command-line fuzz/fuzz_command_line.cpp src/main.cpp)
  target_link_libraries(yexintro-fuzz-command-line PRIVATE yex_host)
  target_compile_definitions(yexintro-fuzz-command-line PRIVATE YEX_COMMAND_LINE_ONLY YEX_VERSION="${PROJECT_VERSION}")
  target_link_options(yexintro-fuzz-command-line PRIVATE -fsanitize=fuzzer)

  # The SC5 tool's PNG import, where the build has it.
  if(EXISTS "${CMAKE_SOURCE_DIR}/src/host/sc5_png.h")
    add_executable(yexintro-fuzz-png fuzz/fuzz_png.cpp)
    target_link_libraries(yexintro-fuzz-png PRIVATE yex_host)
    target_link_options(yexintro-fuzz-png PRIVATE -fsanitize=fuzzer)
  endif()
endif()
