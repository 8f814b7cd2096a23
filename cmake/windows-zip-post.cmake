# SPDX-License-Identifier: MIT
# Run by cpack after it made the Windows ZIP file (CPACK_POST_BUILD_SCRIPTS):
# writes the file again from the folder cpack packed, by scripts/zip-tree.py,
# so that the same sources give the same bytes (cmake/windows-zip.cmake).
cmake_minimum_required(VERSION 3.22)
set(epoch ${CPACK_QM_RELEASE_EPOCH})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
endif()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${zip} NAME)
  string(REGEX REPLACE "\\.zip$" "" name "${name}")
  set(tree ${CPACK_TOPLEVEL_DIRECTORY})
  if(NOT IS_DIRECTORY ${tree}/${name})
    message(FATAL_ERROR "windows-zip-post.cmake: no folder ${name} in ${tree}")
  endif()
  execute_process(COMMAND ${CPACK_QM_PYTHON3} ${CPACK_QM_ZIP_TREE} ${zip} ${tree} ${epoch} ${name}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip-tree.py ${zip}: ${status}")
  endif()
endforeach()
