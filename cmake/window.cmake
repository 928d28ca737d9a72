# The window host: SDL2 for the window and keyboard, libpng for screenshots.
find_package(SDL2 CONFIG QUIET)
if(NOT TARGET SDL2::SDL2)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
    if(TARGET PkgConfig::SDL2)
      add_library(SDL2::SDL2 ALIAS PkgConfig::SDL2)
    endif()
  endif()
endif()
find_package(PNG QUIET)

if(NOT TARGET SDL2::SDL2 OR NOT PNG_FOUND)
  message(WARNING "SDL2 or libpng not found: building without the window (scripts/install-deps.sh installs them)")
  return()
endif()

set(YEX_WINDOW_SOURCES
  src/host/sdl/keymap.cpp
  src/host/sdl/geometry.cpp
  src/host/sdl/png_writer.cpp
  src/host/sdl/renderer.cpp)
target_sources(yex_host PRIVATE ${YEX_WINDOW_SOURCES})
target_compile_definitions(yex_host PRIVATE YEX_HAVE_SDL=1)
target_link_libraries(yex_host PUBLIC SDL2::SDL2 PNG::PNG)
find_package(Threads REQUIRED)
target_link_libraries(yex_host PUBLIC Threads::Threads)

# The cost of a window that does nothing but show a 320x200 texture at the
# retrace rate: what the intro's own CPU use is measured against.
add_executable(yex-bare-window src/host/sdl/bare_window.cpp)
target_link_libraries(yex-bare-window PRIVATE yex_host)

if(YEX_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(window_tests tests/window_unit_test.cpp)
  target_link_libraries(window_tests PRIVATE yex_host GTest::gtest_main)
  gtest_discover_tests(window_tests DISCOVERY_TIMEOUT 60)

  # Checks screenshots and frame logs of a live run against the virtual clock.
  add_executable(yex-window-check tests/window_check.cpp)
  find_package(X11 REQUIRED)
  target_link_libraries(yex-window-check PRIVATE yex_host X11::X11)

  add_test(NAME window_live COMMAND ${CMAKE_SOURCE_DIR}/tests/window_live.sh
           $<TARGET_FILE:yexintro> $<TARGET_FILE:yex-window-check> ${CMAKE_BINARY_DIR}/window-live)
  # Under the sanitizers, leak checks stay off here: Mesa's GL driver is
  # unloaded at exit and leaves allocations no suppression can name.
  set_tests_properties(window_live PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()
