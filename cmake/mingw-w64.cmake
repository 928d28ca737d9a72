# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# thread model, for std::thread). Everything is linked statically: one .exe
# that needs no DLL beside it. YEX_WINDOWS_DEPS names the prefix that holds
# the cross-built SDL2, giflib, libpng and zlib.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${YEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${YEX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${YEX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles re-read this file: they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES YEX_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${YEX_MINGW_TRIPLE})
if(YEX_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${YEX_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the header, so that a build gives the same bytes again.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# A release carries no symbols: half the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
