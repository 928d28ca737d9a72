# 32-bit ARM with hardware floating point (ARMv7; Raspberry Pi OS's 32-bit
# images, Debian's armhf): the armhf preset.
set(YEX_CROSS_TRIPLE arm-linux-gnueabihf)
set(YEX_CROSS_PROCESSOR arm)
set(YEX_DEB_ARCH armhf)
set(YEX_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
