# Holds the effects' frames to the digests recorded in dump_digests.txt: a
# faster line drawer, block copy or increment must leave every byte of every
# dump as it was.
#
#   cmake -DYEXINTRO=build/default/yexintro -DPICTURE=assets/intro.sc5 \
#         -DDIGESTS=tests/program/dump_digests.txt -P tests/program/dump_digests.cmake
#   ... -DRECORD=ON ...   records the digests of this build for its picture
#
# The dumps show the picture built in (PICTURE), so the digests are kept per
# picture: a "picture" line with its SHA-256, then one line a dump. For a
# picture with no digests the check is skipped until they are recorded.
set(dumps "wave 8200" "trail 15001")

file(SHA256 "${PICTURE}" picture_digest)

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

set(lines "")
if(EXISTS "${DIGESTS}")
  file(STRINGS "${DIGESTS}" lines)
endif()

if(RECORD)
  # Keep the other pictures' digests; replace this one's.
  set(text "")
  set(keep TRUE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^picture ([0-9a-f]+)")
      if(CMAKE_MATCH_1 STREQUAL picture_digest)
        set(keep FALSE)
      else()
        set(keep TRUE)
      endif()
    endif()
    if(keep)
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  string(APPEND text "picture ${picture_digest}\n")
  foreach(dump IN LISTS dumps)
    separate_arguments(args UNIX_COMMAND "${dump}")
    list(GET args 0 effect)
    list(GET args 1 frames)
    dump_digest(${effect} ${frames} digest)
    string(APPEND text "${effect} ${frames} ${digest}\n")
  endforeach()
  file(WRITE "${DIGESTS}" "${text}")
  message(STATUS "recorded ${DIGESTS}:\n${text}")
  return()
endif()

set(active FALSE)
set(checked 0)
foreach(line IN LISTS lines)
  separate_arguments(fields UNIX_COMMAND "${line}")
  list(GET fields 0 key)
  if(key STREQUAL "picture")
    list(GET fields 1 recorded_picture)
    if(recorded_picture STREQUAL picture_digest)
      set(active TRUE)
    else()
      set(active FALSE)
    endif()
  elseif(active)
    list(GET fields 1 frames)
    list(GET fields 2 expected)
    dump_digest(${key} ${frames} digest)
    if(NOT digest STREQUAL expected)
      message(FATAL_ERROR "dump --effect ${key} --frames ${frames}: SHA-256 ${digest}, recorded ${expected}")
    endif()
    message(STATUS "dump --effect ${key} --frames ${frames}: ${digest}, as recorded")
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()
if(checked EQUAL 0)
  message("SKIPPED: no digests recorded for the picture ${PICTURE} (${picture_digest}); record them with -DRECORD=ON")
endif()
