# The Windows programs' resources: the version for both, and for yexintro
# the icon, drawn with ImageMagick from the rendered picture (docs/, which
# the artwork target keeps in step with the asset). Without ImageMagick the
# program has the version only.
enable_language(RC)
find_program(YEX_CONVERT NAMES convert-im6.q16 magick convert)
set(_out "${CMAKE_BINARY_DIR}/resources")
file(MAKE_DIRECTORY "${_out}")

set(_icon "")
if(YEX_CONVERT)
  set(_icon "${_out}/yexintro.ico")
  add_custom_command(
    OUTPUT "${_icon}"
    COMMAND "${YEX_CONVERT}" "${CMAKE_SOURCE_DIR}/docs/intro-4x.png" -trim +repage -filter box -resize 240x240
            -background black -gravity center -extent 256x256 -strip -define png:exclude-chunks=date,time
            -define icon:auto-resize=256,48,32,16 "${_icon}"
    DEPENDS "${CMAKE_SOURCE_DIR}/docs/intro-4x.png"
    COMMENT "Drawing the Windows icon from the picture"
    VERBATIM)
  # The program is in another folder: it waits for this target.
  add_custom_target(yex_windows_icon DEPENDS "${_icon}")
endif()

function(yex_windows_resources target description icon)
  set(YEX_RC_NAME "${target}")
  set(YEX_RC_DESCRIPTION "${description}")
  set(YEX_RC_ICON "")
  if(icon)
    set(YEX_RC_ICON "1 ICON \"${icon}\"")
  endif()
  configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in" "${_out}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${_out}/${target}.rc")
  if(icon)
    add_dependencies(${target} yex_windows_icon)
    set_source_files_properties("${_out}/${target}.rc" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${icon}")
  endif()
endfunction()

yex_windows_resources(yexintro "YEX BBS #1 Intro" "${_icon}")
yex_windows_resources(yex-sc5 "YEX Intro: MSX2 SCREEN 5 pictures to and from PNG" "")
