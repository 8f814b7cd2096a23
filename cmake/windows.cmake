# SPDX-License-Identifier: MIT
# The DOS platform on Windows: a native console program on the Win32 API.
add_library(qm_native_host STATIC src/host/windows_host.cpp)
target_include_directories(qm_native_host PUBLIC src)
target_compile_definitions(qm_native_host PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
