# zlib, libpng, libimagequant and giflib for the web build, compiled once per build folder from
# Debian's source packages by scripts/web-libs.sh, as PNG::PNG and
# ZLIB::ZLIB (the names find_package gives them on the host).
set(YEX_WEB_LIBS "${CMAKE_BINARY_DIR}/web-libs")
execute_process(
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/web-libs.sh" "${YEX_WEB_LIBS}"
  RESULT_VARIABLE yex_web_libs_result)
if(NOT yex_web_libs_result EQUAL 0)
  message(FATAL_ERROR "the libraries for the web could not be built (scripts/web-libs.sh)")
endif()
# Configure again when the script changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/scripts/web-libs.sh" "${CMAKE_SOURCE_DIR}/scripts/web-libpng.dfa")

add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${YEX_WEB_LIBS}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YEX_WEB_LIBS}/include")
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES
  IMPORTED_LOCATION "${YEX_WEB_LIBS}/lib/libpng.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YEX_WEB_LIBS}/include"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# libimagequant, for the maker page's --quantize (src/sc5/quantize.cpp).
add_library(yex_web_imagequant STATIC IMPORTED GLOBAL)
set_target_properties(yex_web_imagequant PROPERTIES
  IMPORTED_LOCATION "${YEX_WEB_LIBS}/lib/libimagequant.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YEX_WEB_LIBS}/include")
# libpng with every transformation, for the same: its own headers first.
add_library(yex_web_png_full STATIC IMPORTED GLOBAL)
set_target_properties(yex_web_png_full PROPERTIES
  IMPORTED_LOCATION "${YEX_WEB_LIBS}/lib/libpng-full.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YEX_WEB_LIBS}/include-full"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# giflib, for the maker page's GIF (src/front/record/gif_writer.cpp).
add_library(yex_web_gif STATIC IMPORTED GLOBAL)
set_target_properties(yex_web_gif PROPERTIES
  IMPORTED_LOCATION "${YEX_WEB_LIBS}/lib/libgif.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YEX_WEB_LIBS}/include")
