# SPDX-License-Identifier: MIT
# Run by cpack's External generator once it installed the Windows files in
# its folder (CPACK_EXTERNAL_PACKAGE_SCRIPT, cmake/windows-zip.cmake): writes
# qm_upgrd-VERSION-win64.zip of that folder by scripts/lib/zip-tree.py, the maker
# of every ZIP file of the project, so that the same sources give the same
# bytes. cpack copies it into the build folder.
cmake_minimum_required(VERSION 3.22)
set(epoch ${CPACK_QM_RELEASE_EPOCH})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
endif()
if(NOT CPACK_QM_PYTHON3)
  message(FATAL_ERROR "windows-zip-pack.cmake: the configure step found no python3 to run "
                      "scripts/lib/zip-tree.py: install it and configure again")
endif()
set(name ${CPACK_PACKAGE_FILE_NAME})
set(tree ${CPACK_TOPLEVEL_DIRECTORY})
if(NOT IS_DIRECTORY ${tree}/${name})
  message(FATAL_ERROR "windows-zip-pack.cmake: no folder ${name} in ${tree}")
endif()
set(zip ${tree}/${name}.zip)
execute_process(COMMAND ${CPACK_QM_PYTHON3} ${CPACK_QM_ZIP_TREE} ${zip} ${tree} ${epoch} ${name}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zip-tree.py ${zip}: ${status}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip})
