# Turns a binary file into a C++ constant: cmake -DINPUT=... -DOUTPUT=...
# -DSYMBOL=... -DSIZE_CONSTANT=... -DHEADER=... -P embed.cmake
# For a file whose size is only known when it is built, give
# -DSIZE_VARIABLE=NAME instead of SIZE_CONSTANT: the array is sized by its
# bytes and NAME (a size_t the header declares) holds how many.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
if(DEFINED EXPECTED_SIZE AND NOT size EQUAL EXPECTED_SIZE)
  message(FATAL_ERROR "${INPUT} is ${size} bytes; ${EXPECTED_SIZE} expected")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
if(DEFINED SIZE_VARIABLE)
  file(WRITE "${OUTPUT}.tmp" "// Made at build time from ${INPUT}.\n#include \"${HEADER}\"\n\nconst uint8_t ${SYMBOL}[] = {\n${bytes}};\nconst size_t ${SIZE_VARIABLE} = ${size};\n")
else()
  file(WRITE "${OUTPUT}.tmp" "// Made at build time from ${INPUT}.\n#include \"${HEADER}\"\n\nconst uint8_t ${SYMBOL}[${SIZE_CONSTANT}] = {\n${bytes}};\n")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
