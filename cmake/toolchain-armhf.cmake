# Cross build for 32-bit ARM panels (armhf); see toolchain-arm64.cmake.
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/CrossCommon.cmake)
