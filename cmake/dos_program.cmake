# YEXINTRO.EXE, for the program (yexintro make) and for the maker page to
# carry: built with the dos preset's settings in a build folder of its own
# (dos-program/) whenever this machine's g++ can make 16-bit code (an x86 one
# can, also in a cross build for ARM). Elsewhere (a build on an ARM board)
# YEX_DOS_EXE names one built on such a machine: the dos preset's
# build/dos/YEXINTRO.EXE, or the release's DOS zip's. Sets dos_exe (empty
# where there is none) and dos_exe_target (the target that builds it, if
# one does).
option(YEX_EMBED_DOS "Build YEXINTRO.EXE into yexintro and the maker page, for 'make'" ON)
set(YEX_DOS_EXE "" CACHE FILEPATH
    "A YEXINTRO.EXE built elsewhere to embed instead of building it (where g++ cannot make 16-bit code)")
set(yex_m16 FALSE)
set(dos_exe "")
set(dos_exe_target "")
if(YEX_EMBED_DOS AND YEX_DOS_EXE)
  if(NOT EXISTS "${YEX_DOS_EXE}")
    message(FATAL_ERROR "YEX_DOS_EXE names ${YEX_DOS_EXE}, which is not there")
  endif()
  file(READ "${YEX_DOS_EXE}" dos_magic LIMIT 2 HEX)
  if(NOT dos_magic STREQUAL "4d5a")
    message(FATAL_ERROR "YEX_DOS_EXE names ${YEX_DOS_EXE}, which is not a DOS program (no MZ header)")
  endif()
  get_filename_component(dos_exe "${YEX_DOS_EXE}" ABSOLUTE)
  message(STATUS "Embedding the DOS program ${dos_exe} (YEX_DOS_EXE)")
elseif(YEX_EMBED_DOS)
  execute_process(
    COMMAND sh -c "echo 'int f(){return 0;}' | g++ -m16 -march=i386 -ffreestanding -x c++ -c -o /dev/null -"
    RESULT_VARIABLE m16_result OUTPUT_QUIET ERROR_QUIET)
  if(m16_result EQUAL 0)
    set(yex_m16 TRUE)
  else()
    message(STATUS "g++ cannot make 16-bit code here: the build carries no DOS program "
                   "(-DYEX_DOS_EXE=path/to/YEXINTRO.EXE embeds one built elsewhere)")
  endif()
endif()

# Included by more than one folder: the DOS build is added once.
if(yex_m16)
  set(dos_build "${CMAKE_BINARY_DIR}/dos-program")
  if(NOT TARGET yex_dos_program)
    include(ExternalProject)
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
  set(dos_exe "${dos_build}/YEXINTRO.EXE")
  set(dos_exe_target yex_dos_program)
endif()
