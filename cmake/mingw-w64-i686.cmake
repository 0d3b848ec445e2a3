# Cross-builds for 32-bit Windows with MinGW-w64 (POSIX threads variant), and
# runs the built programs under Wine, in a prefix of the build folder's own.
# The integrator's package ships it, for building a host against the package.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KX_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KX_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KX_MINGW})
# Shipped beside KxMorvVer's CMake package, it lets find_package search the
# package it lies in, as given in CMAKE_PREFIX_PATH, besides MinGW's own root.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/KxMorvVerConfig.cmake)
  get_filename_component(kx_package_root ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${kx_package_root})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${KX_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= /usr/bin/wine)
