# SPDX-License-Identifier: MIT
# The Windows download: a ZIP file, qm_upgrd-VERSION-win64.zip, whose folder
# qm_upgrd-VERSION-win64\ holds
#
#   qm_upgrd.exe     the program (stripped), with its version resource
#   README.txt       a short text for Windows users, with the version
#                    (packaging/windows/README.txt.in)
#   LICENSE.txt      LICENSE
#   CHANGELOG.txt    CHANGELOG.md
#   MANUAL.txt       the manual page rendered as plain text for Windows
#   samples\         a version 2.4 option file and a legacy one with its
#                    companion files (samples/)
#
# every text with CR LF line ends, so that Notepad shows it. The manual is
# rendered by groff on the build host; without groff the ZIP has no MANUAL.txt.
#
# cpack installs these in a folder and scripts/lib/zip-tree.py writes the ZIP
# file of it (cpack's External generator, cmake/windows-zip-pack.cmake):
# reproducible, its entries in byte order, each dated the release's day in
# CHANGELOG.md (00:00 UTC, unless the builder sets SOURCE_DATE_EPOCH), with
# no attributes of the build host. cpack also leaves a description of the
# package beside it, qm_upgrd-VERSION-win64.json.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${PROJECT_BINARY_DIR}/README.txt @ONLY)
set(texts "")
foreach(pair IN ITEMS "README.txt=${PROJECT_BINARY_DIR}/README.txt"
                      "LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE"
                      "CHANGELOG.txt=${PROJECT_SOURCE_DIR}/CHANGELOG.md")
  string(REGEX REPLACE "^([^=]+)=(.*)$" "\\1;\\2" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  set(output ${PROJECT_BINARY_DIR}/zip/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMODE=crlf -DIN=${source} -DOUT=${output}
            -P ${QM_DOC_SCRIPT}
    DEPENDS ${source} ${QM_DOC_SCRIPT}
    COMMENT "Making ${name}"
    VERBATIM)
  list(APPEND texts ${output})
endforeach()

find_program(QM_GROFF groff)
mark_as_advanced(QM_GROFF)
if(QM_GROFF)
  set(output ${PROJECT_BINARY_DIR}/zip/MANUAL.txt)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMODE=manual -DIN=${PROJECT_BINARY_DIR}/man/qm_upgrd.1
            -DOUT=${output} -DGROFF=${QM_GROFF} -DHOST=windows -P ${QM_DOC_SCRIPT}
    DEPENDS ${PROJECT_BINARY_DIR}/man/qm_upgrd.1 ${QM_DOC_SCRIPT}
    COMMENT "Rendering MANUAL.txt"
    VERBATIM)
  list(APPEND texts ${output})
else()
  message(WARNING "groff was not found: the ZIP file will have no MANUAL.txt")
endif()
add_custom_target(qm_docs ALL DEPENDS ${texts})

install(TARGETS qm_upgrd RUNTIME DESTINATION .)
install(FILES ${texts} DESTINATION .)
# The samples as they are: option files keep their CR LF line ends.
install(FILES ${PROJECT_SOURCE_DIR}/samples/MYSHELL.CFG ${PROJECT_SOURCE_DIR}/samples/OLDSHELL.CFG
              ${PROJECT_SOURCE_DIR}/samples/OLDSHELL.COL ${PROJECT_SOURCE_DIR}/samples/OLDSHELL.KEY
        DESTINATION samples)

set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_STRIP_FILES ON)
# The strip writes the PE header's time stamp anew, from SOURCE_DATE_EPOCH
# when it is set: the release's day, unless the builder gives its own.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/zip/cpack-config.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${QM_RELEASE_EPOCH})\n"
     "endif()\n")
find_program(QM_PYTHON3 python3)
mark_as_advanced(QM_PYTHON3)
if(NOT QM_PYTHON3)
  message(WARNING "python3 was not found: cpack can make no ZIP file")
endif()
set(CPACK_QM_PYTHON3 ${QM_PYTHON3})
set(CPACK_QM_ZIP_TREE ${PROJECT_SOURCE_DIR}/scripts/lib/zip-tree.py)
set(CPACK_QM_RELEASE_EPOCH ${QM_RELEASE_EPOCH})
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/windows-zip-pack.cmake)
