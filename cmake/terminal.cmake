# The terminal host: half-block graphics, raw keys, and the terminal given
# back however the run ends.
target_sources(yex_host PRIVATE
  src/host/term/halfblock.cpp
  src/host/term/keys.cpp
  src/host/term/tty.cpp)

# The intro in tmux panes, read back as a user sees it.
if(YEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(yex_terminal_tests tests/terminal_test.cpp)
  target_link_libraries(yex_terminal_tests PRIVATE GTest::gtest_main)
  target_compile_definitions(yex_terminal_tests PRIVATE YEX_BINARY="$<TARGET_FILE:yexintro>")
  add_dependencies(yex_terminal_tests yexintro)
  gtest_discover_tests(yex_terminal_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS terminal)

  add_executable(yex_terminal_render_tests tests/terminal_render_test.cpp)
  target_link_libraries(yex_terminal_render_tests PRIVATE yex_host GTest::gtest_main)
  gtest_discover_tests(yex_terminal_render_tests DISCOVERY_TIMEOUT 60)
endif()
