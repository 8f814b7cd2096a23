# SPDX-License-Identifier: MIT
# The Windows command line's split, pure text rules: the Windows program
# builds them in, and the tests on the build machine hold them against a
# table.
add_library(qm_windows_rules OBJECT ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
target_include_directories(qm_windows_rules PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(qm_windows_rules PRIVATE qm_warnings)
# Offered to the unit tests (tests/CMakeLists.txt).
list(APPEND QM_HOST_RULES qm_windows_rules)
