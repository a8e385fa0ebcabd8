# SPDX-License-Identifier: GPL-3.0-or-later
# Toolchain file: cross-compiles a 64-bit Windows quenox.exe with clang for the mingw-w64
# target, on Debian's mingw-w64 runtime and C++ library (packages clang, lld and
# g++-mingw-w64-x86-64).
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
# NOTE: clang rather than mingw-w64's own g++: that g++ reaches a thread_local variable through
# emulated TLS, a library call at every access, and the search's per-thread state is read at
# every node; its engine searched the benchmark at 1.09 M nodes per second under wine, against
# 2.76 M for the engine before the state was per thread. Clang gives the same variables the
# system's own TLS, one load through the thread's block, like the native build (figures in
# the history of this file). A plain configure naming x86_64-w64-mingw32-g++ still builds an
# engine with threads, only that much slower (platform.cmake warns).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

# The C++ library is g++'s for the target, in the folder of its win32 thread model (the engine
# starts its threads with the system's calls, so it needs no winpthreads); clang does not find
# Debian's folders by itself, whose names carry the thread model after the version.
file(GLOB MINGW_GCC_DIRS /usr/lib/gcc/${MINGW_PREFIX}/*-win32)
if(NOT MINGW_GCC_DIRS)
  message(FATAL_ERROR "no mingw-w64 C++ library: install g++-mingw-w64-x86-64")
endif()
list(SORT MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET MINGW_GCC_DIRS 0 MINGW_GCC_DIR)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${MINGW_GCC_DIR}/include/c++ ${MINGW_GCC_DIR}/include/c++/${MINGW_PREFIX})
# lld links COFF itself; the libraries (libstdc++, libgcc) are in the same folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_DIR}")

# Headers and libraries come from the mingw sysroot only; programs run at build time from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The release .exe is linked with link-time optimisation, as the native release is (clang's
# ThinLTO through lld): on the benchmark under wine it searched about 5 % more nodes a second
# than without (median of eleven alternating pairs; the same tree). A -D on the command line
# still decides.
if(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
endif()
