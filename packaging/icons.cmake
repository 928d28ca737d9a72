# Draws the menu icon from the built-in picture at the sizes the freedesktop
# icon theme looks for: the screen as the intro shows it, cut to the drawing,
# each pixel 1.2 times as high as wide as on a VGA monitor, centred on the
# picture's black. At 32 pixels and below only "YEX" stays legible, so the
# small ones show only that row.
#   cmake -DYEX_SC5=... -DPICTURE=... -DCONVERT=... -DOUT=DIR [-DEMULATOR=...] -P icons.cmake
# EMULATOR runs a cross build's yex-sc5 here (qemu-user-static).
set(sizes 16 22 24 32 48 64 128 256)
set(screen "${OUT}/screen.png")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${EMULATOR} "${YEX_SC5}" render "${PICTURE}" "${screen}" --scale 1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "yex-sc5 render failed (${rc})")
endif()
foreach(size IN LISTS sizes)
  if(size LESS_EQUAL 32)
    set(cut -crop 320x105+0+0 +repage)
    set(fit ${size})
  else()
    set(cut)
    math(EXPR fit "${size} * 15 / 16")
  endif()
  set(dir "${OUT}/hicolor/${size}x${size}/apps")
  file(MAKE_DIRECTORY "${dir}")
  # No time stamps in the files, so that the package is the same every build.
  execute_process(
    COMMAND "${CONVERT}" "${screen}" ${cut} -trim +repage
            -filter point -resize 500%x600%!
            -filter box -resize ${fit}x${fit}
            -background black -gravity center -extent ${size}x${size}
            -strip -define png:exclude-chunks=date,time "PNG32:${dir}/yexintro.png"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed for the ${size}x${size} icon (${rc})")
  endif()
endforeach()
file(REMOVE "${screen}")
