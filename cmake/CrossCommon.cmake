# What the ARM toolchain files share. CROSS_TRIPLET and CROSS_QEMU are set by them.
if(NOT CROSS_SYSROOT)
  set(CROSS_SYSROOT "$ENV{CROSS_SYSROOT}")
endif()
if(NOT CROSS_SYSROOT OR NOT IS_DIRECTORY "${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}")
  message(FATAL_ERROR "CROSS_SYSROOT must name the ${CROSS_TRIPLET} sysroot that scripts/cross.sh lays out")
endif()
# try_compile projects see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_SYSROOT)

set(CMAKE_SYSTEM_NAME Linux)
if(CROSS_TRIPLET MATCHES "^aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
else()
  set(CMAKE_SYSTEM_PROCESSOR arm)
endif()
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT "${CROSS_SYSROOT}")
# The sysroot is unpacked, not installed: its libraries find each other through
# rpath-link, not an ld.so.conf.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET} -Wl,-rpath-link,${CROSS_SYSROOT}/lib/${CROSS_TRIPLET}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# A shift by the width of its type or more is undefined, and on a 32-bit panel a
# size_t is 32 bits wide: the cross builds do not let one pass.
set(CMAKE_CXX_FLAGS_INIT "-Werror=shift-count-overflow")
set(CMAKE_C_FLAGS_INIT "-Werror=shift-count-overflow")

set(CMAKE_FIND_ROOT_PATH "${CROSS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools: moc and rcc run on this machine.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CROSS_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}/pkgconfig:${CROSS_SYSROOT}/usr/share/pkgconfig")

# Programs of the build run under the emulator: the card tool while building, the
# tests under ctest. -L makes the sysroot the guest's /, for its loader and libraries.
find_program(CROSS_QEMU_PATH ${CROSS_QEMU})
if(NOT CROSS_QEMU_PATH)
  message(FATAL_ERROR "${CROSS_QEMU} not found: install the Debian package qemu-user-static")
endif()
# Qt looks for its plugins at its built-in path, which the emulator does not map into
# the sysroot when it lists a folder; QT_PLUGIN_PATH names them for the guest.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_QEMU_PATH};-L;${CROSS_SYSROOT};-E;QT_PLUGIN_PATH=${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}/qt6/plugins")
