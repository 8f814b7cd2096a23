# SPDX-License-Identifier: MIT
# Cross-compiles QM_UPGRD.COM, a real-mode DOS program for a 386 or later
# that needs DOS 3.3 or later and nothing else, with clang and GNU ld:
#
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake
#   cmake --build build-dos                      # build-dos/QM_UPGRD.COM
#
# The code is 32-bit code run in 16-bit mode (-m16), for the 386 (no CMOV).
# The C++ headers are the system's, found from the host's C++ compiler
# (cmake/system-headers.cmake): only <cstddef>, <cstdint>, <cstring> and
# <string_view> are used, and the few C functions they need come with
# src/host/freestanding/libc.cpp.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(QM_DOS ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Nothing can be linked before the linker script is given.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(QM_DOS_TARGET "--target=i386-unknown-none -m16 -march=i386")
# A gnu/stubs-32.h of our own stands in for the 32-bit C library's (the
# top CMakeLists.txt adds src/host/freestanding/include).
include(${CMAKE_CURRENT_LIST_DIR}/system-headers.cmake)
set(QM_DOS_HEADERS "")
foreach(dir IN LISTS QM_SYSTEM_HEADERS_CXX QM_SYSTEM_HEADERS_TARGET)
  string(APPEND QM_DOS_HEADERS "-isystem ${dir} ")
endforeach()
string(APPEND QM_DOS_HEADERS "-D_GNU_SOURCE")
# The target and the headers only: how the project builds for DOS (no
# exceptions, 4 KiB text buffers, small before fast) is the project's own,
# in the top CMakeLists.txt.
set(CMAKE_CXX_FLAGS_INIT "${QM_DOS_TARGET} ${QM_DOS_HEADERS}")
set(CMAKE_ASM_FLAGS_INIT "${QM_DOS_TARGET}")
