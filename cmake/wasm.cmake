# SPDX-License-Identifier: MIT
# Cross-compiles qm_upgrd.wasm, the upgrade as a WebAssembly module that
# imports nothing, for the page in web/, with clang and wasm-ld:
#
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm.cmake
#   cmake --build build-wasm                     # build-wasm/qm_upgrd.wasm
#
# A freestanding build on the model of the DOS one (cmake/dos.cmake): the
# system's C++ headers (cmake/system-headers.cmake), the C functions of src/host/freestanding/libc.cpp,
# and a host that keeps one folder of files in memory (src/host/wasm/).
# wasm-opt (Debian's binaryen) makes the module smaller when it is found.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(QM_WASM ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

include(${CMAKE_CURRENT_LIST_DIR}/system-headers.cmake)
# The target's folder and the C library's are one where there is no
# multiarch layout.
set(dirs ${QM_SYSTEM_HEADERS_CXX} ${QM_SYSTEM_HEADERS_TARGET} ${QM_SYSTEM_HEADERS_C})
list(REMOVE_DUPLICATES dirs)
set(QM_WASM_HEADERS "")
foreach(dir IN LISTS dirs)
  string(APPEND QM_WASM_HEADERS "-isystem ${dir} ")
endforeach()
string(APPEND QM_WASM_HEADERS "-D_GNU_SOURCE")
set(CMAKE_CXX_FLAGS_INIT "--target=wasm32-unknown-unknown ${QM_WASM_HEADERS}")
