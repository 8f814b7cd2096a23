# SPDX-License-Identifier: MIT
# The DOS platform on Windows: a native console program on the Win32 API.
add_library(qm_native_host STATIC src/host/windows_host.cpp)
target_include_directories(qm_native_host PUBLIC src)
target_compile_definitions(qm_native_host PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)

# The program's version resource, compiled by windres from a file made with
# the project's version.
enable_language(RC)
set(QM_VERSION_RC ${PROJECT_BINARY_DIR}/qm_upgrd.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/qm_upgrd.rc.in ${QM_VERSION_RC} @ONLY)
# The program is defined after this file is read: it gets the resource then.
cmake_language(DEFER CALL target_sources qm_upgrd PRIVATE ${QM_VERSION_RC})
