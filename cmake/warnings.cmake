# SPDX-License-Identifier: MIT
# The project's warnings, as the INTERFACE target qm_warnings that each of
# its own targets links (the top CMakeLists.txt, the hosts' folders, tests/
# and fuzz/), never the libraries it uses. Warnings are always shown; they
# stop the build only where the project's own scripts ask for it, with
# -DCMAKE_COMPILE_WARNING_AS_ERROR=ON, since a newer compiler than the
# scripts know may warn of what is no fault. From 3.24 CMake itself makes
# them errors on that switch; before, -Werror here does.
add_library(qm_warnings INTERFACE)
target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(CMAKE_COMPILE_WARNING_AS_ERROR AND CMAKE_VERSION VERSION_LESS 3.24)
  target_compile_options(qm_warnings INTERFACE -Werror)  # the same switch, before CMake knew it
endif()
