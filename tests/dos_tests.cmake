# The DOS program in DOSBox: tests/dos_run.sh builds the dos preset, runs it
# headless and checks dumps, exit codes and the memory report; the screen
# test then compares the text screens it left with the host's.
set(dos_out "${CMAKE_BINARY_DIR}/dos_out")
add_test(NAME dos_dosbox
  COMMAND "${CMAKE_SOURCE_DIR}/tests/dos_run.sh" "${CMAKE_SOURCE_DIR}" "$<TARGET_FILE:yexintro>" "${dos_out}")
set_tests_properties(dos_dosbox PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 FIXTURES_SETUP dos_outputs)

add_executable(yex_dos_screen_test dos_screen_test.cpp)
target_link_libraries(yex_dos_screen_test PRIVATE yex_host GTest::gtest_main)
target_compile_definitions(yex_dos_screen_test PRIVATE YEX_DOS_OUT="${dos_out}")
gtest_discover_tests(yex_dos_screen_test DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED dos_outputs)

add_test(NAME dos_window COMMAND "${CMAKE_SOURCE_DIR}/tests/dos_window.sh" "${CMAKE_SOURCE_DIR}" "${dos_out}")
set_tests_properties(dos_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 FIXTURES_REQUIRED dos_outputs)
