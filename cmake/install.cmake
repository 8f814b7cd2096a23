# SPDX-License-Identifier: MIT
# Installation and packaging. The version is the project's (CMakeLists.txt);
# the manual page, the Debian package and the Windows file take it from there
# (the Debian package's revision is debian/changelog's).
#
#   cmake --install build --prefix /usr/local   bin/qm_upgrd, share/man/man1/qm_upgrd.1.gz,
#                                               share/doc/qm-upgrd/ (copyright, changelog.gz)
#
# The Debian package is built from debian/ (scripts/package.sh), with this
# install. For Windows (cmake/mingw-w64.cmake) cpack makes a ZIP file:
# qm_upgrd.exe, README.txt, LICENSE.txt, CHANGELOG.txt and MANUAL.txt.
include(GNUInstallDirs)

set(QM_DOC_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/doc-file.cmake)
# The installed manual page: the page of the sources with the version, the
# release's date and the copyright's years (cmake/release.cmake) put in.
configure_file(${PROJECT_SOURCE_DIR}/man/qm_upgrd.1.in ${PROJECT_BINARY_DIR}/man/qm_upgrd.1
               @ONLY)

set(CPACK_PACKAGE_NAME qm_upgrd)
set(CPACK_PACKAGE_VENDOR "The qm_upgrd authors")
set(CPACK_PACKAGE_CONTACT "qm_upgrd maintainers <maintainers@qm-upgrd.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "upgrade Quillmar option files to the version 2.5 layout")
set(CPACK_PACKAGE_DESCRIPTION
    "qm_upgrd upgrades the option file of the Quillmar front-end shell of the
Zelta TeX distribution from the layouts of shell versions 2.1 to 2.4 (legacy
and sectioned) to the keyed layout of version 2.5, byte for byte, and keeps
the previous file as NAME.OLD. For a legacy file it also reads the colour and
key companion files, NAME.COL and NAME.KEY.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows-zip.cmake)
  include(CPack)
else()
  include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)
endif()
