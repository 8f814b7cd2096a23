# SPDX-License-Identifier: MIT
# The DOS host over a DOS it is given, all of it but int 21h (its error
# numbers, critical errors, attributes, the arena): the DOS program builds
# it in over int 21h, and the tests on the build machine run it over a DOS
# in memory.
add_library(qm_dos_host_portable OBJECT ${CMAKE_CURRENT_LIST_DIR}/dos_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_rules.cpp)
target_include_directories(qm_dos_host_portable PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(qm_dos_host_portable PRIVATE qm_warnings)
# Offered to the unit tests (tests/CMakeLists.txt).
list(APPEND QM_HOST_RULES qm_dos_host_portable)
