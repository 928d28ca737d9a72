# 64-bit ARM (a Raspberry Pi 3, 4 or 5 under a 64-bit OS): the arm64 preset.
set(YEX_CROSS_TRIPLE aarch64-linux-gnu)
set(YEX_CROSS_PROCESSOR aarch64)
set(YEX_DEB_ARCH arm64)
set(YEX_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
