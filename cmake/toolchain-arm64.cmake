# Cross build for arm64 panels (scripts/cross.sh arm64 lays out the sysroot and passes
# CROSS_SYSROOT). The compiler is Debian's cross g++; the libraries are the arm64
# packages unpacked in the sysroot; Qt's tools (moc, rcc) are the host's, found
# through QT_HOST_PATH; programs the build runs and the tests run under qemu.
set(CROSS_TRIPLET aarch64-linux-gnu)
set(CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/CrossCommon.cmake)
