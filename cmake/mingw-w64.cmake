# SPDX-License-Identifier: MIT
# Cross-compiles the Windows console program with Debian's MinGW-w64
# compilers (package g++-mingw-w64-x86-64-posix), linked statically so that
# the .exe needs no DLL beside it:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQM_TESTS=OFF
#   cmake --build build-win                      # build-win/qm_upgrd.exe
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QM_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the program's header (the PE time stamp and the checksum
# that covers it): the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
