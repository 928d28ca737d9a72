# The intro as a static web site, built with Emscripten (cmake --preset web).
# Leaves the whole site in ${CMAKE_BINARY_DIR}/site: the page, its style and
# script, the module's .js and .wasm, and the font with its licence.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "The web build needs Emscripten's toolchain: configure it with 'cmake --preset web'")
endif()

set(YEX_SITE_DIR "${CMAKE_BINARY_DIR}/site")

add_library(yex_logic STATIC ${YEX_LOGIC_SOURCES} "${picture_cpp}")
target_include_directories(yex_logic PUBLIC src)

# The intro's exit unwinds through a C++ exception, as on the desktop.
set(yex_web_compile -fexceptions)
set(yex_web_link
  -fexceptions
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 "-sASYNCIFY_IMPORTS=['yex_wait_frame']"
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createYex -sENVIRONMENT=web
  -sFILESYSTEM=0 -sINITIAL_MEMORY=8MB -sTOTAL_STACK=256KB
  "-sEXPORTED_FUNCTIONS=['_yex_run','_yex_post_key','_yex_post_break']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  --js-library "${CMAKE_SOURCE_DIR}/web/yex_library.js")
target_compile_options(yex_logic PRIVATE ${yex_web_compile})

add_executable(yex_web
  src/host/web/web_main.cpp
  src/host/web/web_clock.cpp
  src/host/present.cpp
  ${YEX_MODEL_SOURCES})
target_include_directories(yex_web PRIVATE src)
target_compile_options(yex_web PRIVATE ${yex_web_compile})
target_link_libraries(yex_web PRIVATE yex_logic)
target_link_options(yex_web PRIVATE ${yex_web_link})
set_target_properties(yex_web PROPERTIES
  OUTPUT_NAME yex SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${YEX_SITE_DIR}"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/yex_library.js")

# The page's own files, copied as they are.
set(yex_site_files index.html style.css page.js sw.js fonts/DejaVuSansMono-ASCII.woff2 fonts/LICENSE)
set(yex_site_outputs)
foreach(f IN LISTS yex_site_files)
  add_custom_command(
    OUTPUT "${YEX_SITE_DIR}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${f}" "${YEX_SITE_DIR}/${f}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${f}")
  list(APPEND yex_site_outputs "${YEX_SITE_DIR}/${f}")
endforeach()
add_custom_target(yex_site ALL DEPENDS ${yex_site_outputs})
add_dependencies(yex_site yex_web)

# Not part of the site: the same logic under Node.js, printing a digest of
# every effect frame for the page's test to compare with the native build.
add_executable(yex_digest
  src/host/web/digest_main.cpp
  ${YEX_MODEL_SOURCES})
target_include_directories(yex_digest PRIVATE src)
target_compile_options(yex_digest PRIVATE ${yex_web_compile})
target_link_libraries(yex_digest PRIVATE yex_logic)
# Node 20 has a fetch that takes no file paths: compile the module at once.
# The runtime stays, so that Node ends by itself once all output is written
# (an exit would cut off what is still on its way into a pipe).
target_link_options(yex_digest PRIVATE -fexceptions -sENVIRONMENT=node -sINITIAL_MEMORY=8MB
  -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=0)
set_target_properties(yex_digest PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
