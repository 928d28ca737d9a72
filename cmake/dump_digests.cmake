# Holds the effects' frames to the digests recorded in dump_digests.txt: a
# faster line drawer, block copy or increment must leave every byte of every
# dump as it was.
#
#   cmake -DYEXINTRO=build/default/yexintro -DSOURCE_DIR=. -P cmake/dump_digests.cmake
#   ... -DRECORD=ON ...   writes the digests of this build instead
#
# The dumps show the built-in picture, so the digests are recorded for one
# picture; with another one the check is skipped until they are recorded anew.
set(digests_file "${SOURCE_DIR}/cmake/dump_digests.txt")
set(dumps "wave 8200" "trail 15001")

file(SHA256 "${SOURCE_DIR}/assets/intro.sc5" picture_digest)

function(dump_digest effect frames out_var)
  execute_process(
    COMMAND "${YEXINTRO}" dump --effect ${effect} --frames ${frames} --out -
    COMMAND sha256sum
    OUTPUT_VARIABLE out
    RESULTS_VARIABLE codes)
  foreach(code IN LISTS codes)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "yexintro dump --effect ${effect} --frames ${frames} failed (${codes})")
    endif()
  endforeach()
  string(REGEX MATCH "^[0-9a-f]+" digest "${out}")
  set(${out_var} "${digest}" PARENT_SCOPE)
endfunction()

if(RECORD)
  set(text "picture ${picture_digest}\n")
  foreach(dump IN LISTS dumps)
    separate_arguments(args UNIX_COMMAND "${dump}")
    list(GET args 0 effect)
    list(GET args 1 frames)
    dump_digest(${effect} ${frames} digest)
    string(APPEND text "${effect} ${frames} ${digest}\n")
  endforeach()
  file(WRITE "${digests_file}" "${text}")
  message(STATUS "recorded ${digests_file}:\n${text}")
  return()
endif()

file(STRINGS "${digests_file}" lines)
foreach(line IN LISTS lines)
  separate_arguments(fields UNIX_COMMAND "${line}")
  list(GET fields 0 key)
  if(key STREQUAL "picture")
    list(GET fields 1 recorded_picture)
    if(NOT recorded_picture STREQUAL picture_digest)
      message("SKIPPED: the digests are for another assets/intro.sc5; record them with -DRECORD=ON")
      return()
    endif()
  else()
    list(GET fields 1 frames)
    list(GET fields 2 expected)
    dump_digest(${key} ${frames} digest)
    if(NOT digest STREQUAL expected)
      message(FATAL_ERROR "dump --effect ${key} --frames ${frames}: SHA-256 ${digest}, recorded ${expected}")
    endif()
    message(STATUS "dump --effect ${key} --frames ${frames}: ${digest}, as recorded")
  endif()
endforeach()
