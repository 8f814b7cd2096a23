# SPDX-License-Identifier: MIT
# Prints one of the lists of cmake/core_sources.cmake, a file a line,
# relative to src/: cmake -DLIST=QM_CORE_SOURCES -P cmake/print_sources.cmake.
# scripts/check-layers.sh reads what each build compiles from here.
include(${CMAKE_CURRENT_LIST_DIR}/core_sources.cmake)
get_filename_component(src ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
set(lines "")
foreach(source IN LISTS ${LIST})
  get_filename_component(source ${source} ABSOLUTE)
  file(RELATIVE_PATH source ${src} ${source})
  list(APPEND lines ${source})
endforeach()
list(JOIN lines "\n" text)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
