# Cross-compiling for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS,
# arm64 laptops) with Debian's cross compiler (crossbuild-essential-arm64)
# and the arm64 development packages installed beside the build machine's
# through multiarch (dpkg --add-architecture arm64), as scripts/arm64-build
# installs them. The arm64 libraries live in /usr/lib/aarch64-linux-gnu, the
# headers mostly in /usr/include, shared with the build machine's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OSC_CROSS_HOST aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${OSC_CROSS_HOST}-gcc)
set(CMAKE_CXX_COMPILER ${OSC_CROSS_HOST}-g++)
# Libraries and CMake packages from the arm64 folders only (lib/<triplet>);
# programs (rsvg-convert, gzip, xvfb-run) are the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${OSC_CROSS_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config with the arm64 search path (pkgconf's cross personality).
set(PKG_CONFIG_EXECUTABLE /usr/bin/${OSC_CROSS_HOST}-pkg-config CACHE FILEPATH "")

# FindwxWidgets would run the build machine's /usr/bin/wx-config (amd64
# libraries); the arm64 package's own configuration script names its
# libraries.
set(wxWidgets_CONFIG_EXECUTABLE /usr/lib/${OSC_CROSS_HOST}/wx/config/gtk3-unicode-3.2 CACHE FILEPATH "")

# ctest runs the arm64 test executables through qemu-user. `-L /`: the
# program's loader and libraries are the multiarch ones under / (pointing it
# at /usr/aarch64-linux-gnu instead mixes the cross toolchain's loader with
# another build's libc, and the first thread never starts).
find_program(OSC_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(OSC_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSC_QEMU_AARCH64} -L /)
endif()

# The Debian architecture CPack names and marks the package with (it would
# ask the build machine's dpkg otherwise).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
