# YEXINTRO.EXE, built with the dos preset's settings in a build folder of
# its own (dos-program/) whenever g++ can make 16-bit code, for the program
# (yexintro make) and for the maker page to carry. Sets yex_m16 and, where
# it is TRUE, the target yex_dos_program and dos_build, its folder.
option(YEX_EMBED_DOS "Build YEXINTRO.EXE into yexintro and the maker page, for 'make'" ON)
set(yex_m16 FALSE)
if(YEX_EMBED_DOS)
  execute_process(
    COMMAND sh -c "echo 'int f(){return 0;}' | g++ -m16 -march=i386 -ffreestanding -x c++ -c -o /dev/null -"
    RESULT_VARIABLE m16_result OUTPUT_QUIET ERROR_QUIET)
  if(m16_result EQUAL 0)
    set(yex_m16 TRUE)
  else()
    message(STATUS "g++ cannot make 16-bit code here: the build carries no DOS program")
  endif()
endif()

if(yex_m16)
  include(ExternalProject)
  set(dos_build "${CMAKE_BINARY_DIR}/dos-program")
  # The DOS build's own Ninja decides what is out of date, so it is asked
  # every time; it is a no-op when nothing changed.
  ExternalProject_Add(yex_dos_program
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${dos_build}"
    CMAKE_ARGS -DYEX_PLATFORM=dos -DCMAKE_BUILD_TYPE=MinSizeRel -DYEX_BUILD_TESTS=OFF -DYEX_BUILD_BENCH=OFF
               -DCMAKE_CXX_COMPILER=g++ -DCMAKE_ASM_COMPILER=g++
    BUILD_COMMAND ${CMAKE_COMMAND} --build "${dos_build}" --target yexintro_dos
    BUILD_BYPRODUCTS "${dos_build}/YEXINTRO.EXE"
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    STEP_TARGETS build)
endif()
