# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain (the
# posix-thread flavour, which has std::thread and std::mutex).
#
# OSC_MINGW_PREFIX: the folder holding the cross-built static wxWidgets
# (bin/wx-config), PortAudio (lib/pkgconfig) and GoogleTest (lib/cmake/GTest),
# as scripts/windows-build makes them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OSC_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${OSC_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSC_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${OSC_MINGW_HOST}-windres)

if(NOT OSC_MINGW_PREFIX)
  set(OSC_MINGW_PREFIX "$ENV{OSC_MINGW_PREFIX}")
endif()
if(NOT OSC_MINGW_PREFIX)
  set(OSC_MINGW_PREFIX /var/cache/oscilloscope-mingw/prefix)
endif()
# Seen again by every try_compile project.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OSC_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${OSC_MINGW_HOST} ${OSC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${OSC_MINGW_PREFIX})

# The executables carry the C++ runtime and winpthread inside, so they run
# under Wine or on Windows without the toolchain's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config answers from the cross prefix only, with the libraries a static
# link needs (PortAudio's winmm and friends).
set(ENV{PKG_CONFIG_LIBDIR} "${OSC_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# The cross wxWidgets, found through its own wx-config.
set(wxWidgets_CONFIG_EXECUTABLE "${OSC_MINGW_PREFIX}/bin/wx-config" CACHE FILEPATH "")
set(wxWidgets_CONFIG_OPTIONS --host=${OSC_MINGW_HOST} --static=yes)

# ctest runs the Windows test executables through Wine.
find_program(OSC_WINE NAMES wine wine64)
if(OSC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSC_WINE})
endif()
