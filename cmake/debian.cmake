# SPDX-License-Identifier: MIT
# The Linux install, laid out as Debian policy asks:
#
#   bin/qm_upgrd                              the program
#   share/man/man1/qm_upgrd.1.gz              the manual page
#   share/doc/qm-upgrd/copyright              LICENSE, in the machine-readable format
#   share/doc/qm-upgrd/changelog.gz           CHANGELOG.md, the upstream changelog
#
# Everything compressed is compressed with gzip -9n. The Debian package is
# built from the source package in debian/ (scripts/package.sh), whose rules
# install this and let debhelper put in its own copyright and changelogs.

# Debian package names allow no underscore.
set(QM_DEBIAN_NAME qm-upgrd)
set(QM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QM_DEBIAN_NAME})
find_program(QM_GZIP gzip REQUIRED)
mark_as_advanced(QM_GZIP)

# The copyright file, from LICENSE: its copyright line, then its text as the
# Expat license (Debian's name for this MIT license).
file(READ ${QM_LICENSE} license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) ...\" followed by the license text")
endif()
set(QM_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n+$" "" license_text "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text " ${license_text}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${PROJECT_NAME}\n"
     "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${QM_COPYRIGHT}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     "${license_text}\n")

# Compressed at build time.
set(compressed "")
foreach(pair IN ITEMS "man/qm_upgrd.1=${PROJECT_BINARY_DIR}/man/qm_upgrd.1"
                      "debian/changelog=${QM_CHANGELOG}")
  string(REGEX REPLACE "^([^=]+)=(.*)$" "\\1;\\2" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  set(output ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DIN=${source} -DOUT=${output} -DGZIP=${QM_GZIP}
            -P ${QM_DOC_SCRIPT}
    DEPENDS ${source} ${QM_DOC_SCRIPT}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(qm_docs ALL DEPENDS ${compressed})

# Folders 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS qm_upgrd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/qm_upgrd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${QM_DOC_DIR})
