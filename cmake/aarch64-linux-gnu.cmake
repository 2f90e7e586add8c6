# Cross-building for 64-bit ARM Linux with Debian's cross compiler and the
# arm64 forms of the libraries (multiarch: /usr/lib/aarch64-linux-gnu):
#   cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The build-time generators are built for the build machine (tools/), and the
# tests run under qemu-user when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config answers from the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Test programs (and GoogleTest's test discovery) run under user-mode
# emulation of a processor with every extension, so the kernels' ARMv8 forms
# are the ones HWCAP chooses, as on a device.
find_program(CORVALANE_QEMU_AARCH64 qemu-aarch64-static)
if(CORVALANE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CORVALANE_QEMU_AARCH64};-cpu;max")
endif()
