# Cross-building for another Debian architecture with Debian's own cross
# compiler (g++-TRIPLE) and that architecture's -dev packages installed
# beside this machine's (dpkg --add-architecture; scripts/arm-deps.sh). The
# libraries are found in their multiarch folders, /usr/lib/TRIPLE, so no
# sysroot is needed. Included by cmake/arm64.cmake and cmake/armhf.cmake,
# which set YEX_CROSS_TRIPLE, YEX_CROSS_PROCESSOR, YEX_DEB_ARCH and
# YEX_QEMU (the qemu-user-static that runs the programs here).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${YEX_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${YEX_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${YEX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${YEX_CROSS_TRIPLE}-g++)

# pkg-config's wrapper for the triple reads that architecture's .pc files.
set(PKG_CONFIG_EXECUTABLE ${YEX_CROSS_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for ${YEX_DEB_ARCH}")

# Built programs that tests (gtest_discover_tests, add_test) and the build
# itself run go through qemu-user-static when the kernel does not run them
# (binfmt_misc is often not set up in a container). The program's loader
# and libraries are the multiarch ones, where qemu finds them by default.
find_program(YEX_QEMU_PROGRAM ${YEX_QEMU})
if(YEX_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${YEX_QEMU_PROGRAM}" CACHE STRING "Runs ${YEX_DEB_ARCH} programs here")
else()
  # The build lists each test program's tests by running it.
  set(YEX_BUILD_TESTS OFF CACHE BOOL "Build the tests (${YEX_QEMU} is not installed to run them)")
endif()

# The Debian architecture, for dpkg-buildflags' flags and the package's
# name (CMakeLists.txt and packaging/cpack.cmake).
set(YEX_DEB_ARCH ${YEX_DEB_ARCH} CACHE STRING "The Debian architecture this build is for")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES YEX_CROSS_TRIPLE YEX_CROSS_PROCESSOR YEX_DEB_ARCH YEX_QEMU)
