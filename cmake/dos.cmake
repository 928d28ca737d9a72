# YEXINTRO.EXE for MS-DOS, from the same logic files, with the machine's own
# g++ in its 16-bit code mode: freestanding, our own start-up code and
# linker script (which also writes the MZ header), no C or C++ library.
# Also YEXTEST.EXE, the test build that the DOSBox tests run.
enable_language(ASM)
find_program(YEX_OBJCOPY objcopy REQUIRED)

set(dos_flags
  -m16 -march=i386 -mtune=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-pic -fno-pie -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-threadsafe-statics -fno-tree-loop-distribute-patterns
  -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections)
set(dos_link_script "${CMAKE_SOURCE_DIR}/src/dos/dos.ld")

# The logic, the picture and what the compiler needs of a runtime: the same
# objects in both programs.
add_library(yex_dos_common OBJECT
  ${YEX_LOGIC_SOURCES}
  "${picture_cpp}"
  src/dos/start.S
  src/dos/support.cpp)
target_include_directories(yex_dos_common PUBLIC src)
target_compile_options(yex_dos_common PUBLIC ${dos_flags})
target_compile_definitions(yex_dos_common PUBLIC YEX_FREESTANDING)

function(yex_dos_program name exe)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE yex_dos_common)
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS "${dos_link_script}")
  target_link_options(${name} PRIVATE -m16 -nostdlib -static -no-pie
    -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-T,${dos_link_script} -Wl,-Map,$<TARGET_FILE:${name}>.map)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${YEX_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${exe}
    COMMENT "Writing ${exe}")
endfunction()

yex_dos_program(yexintro_dos YEXINTRO.EXE src/dos/main_dos.cpp src/dos/platform_dos.cpp)
yex_dos_program(yextest_dos YEXTEST.EXE src/dos/main_dos.cpp src/dos/platform_dos.cpp src/dos/test_dos.cpp)
target_compile_definitions(yextest_dos PRIVATE YEX_DOS_TEST)
