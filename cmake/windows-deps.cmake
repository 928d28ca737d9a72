# The Windows build's libraries, cross-built once per build tree by
# scripts/windows-deps.sh into YEX_WINDOWS_DEPS (a stamp there says they
# are done), before anything looks for them.
if(NOT YEX_WINDOWS_DEPS)
  message(FATAL_ERROR "The Windows build needs YEX_WINDOWS_DEPS: configure it with 'cmake --preset windows'")
endif()
get_filename_component(_deps_dir "${YEX_WINDOWS_DEPS}" DIRECTORY)
if(NOT EXISTS "${YEX_WINDOWS_DEPS}/.stamp")
  message(STATUS "Cross-building SDL2, giflib, libpng and zlib into ${YEX_WINDOWS_DEPS}")
endif()
execute_process(
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/windows-deps.sh" "${_deps_dir}" "${CMAKE_TOOLCHAIN_FILE}"
  RESULT_VARIABLE _deps_result)
if(NOT _deps_result EQUAL 0)
  message(FATAL_ERROR "Cross-building the Windows libraries failed (logs in ${_deps_dir}/build)")
endif()
