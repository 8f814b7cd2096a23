# SPDX-License-Identifier: MIT
# Installation and packaging.
#
#   cmake --install build --prefix /usr/local   bin/qm_upgrd, share/man/man1/qm_upgrd.1
#   cpack --config build/CPackConfig.cmake      a Debian package of the same two files (a zip on Windows)
include(GNUInstallDirs)
install(TARGETS qm_upgrd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/qm_upgrd.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME qm_upgrd)
set(CPACK_PACKAGE_VENDOR "qm_upgrd maintainers")
set(CPACK_PACKAGE_CONTACT "qm_upgrd maintainers <maintainers@qm-upgrd.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "upgrade Quillmar option files to the version 2.5 layout")
set(CPACK_PACKAGE_DESCRIPTION
    "qm_upgrd upgrades the option file of the Quillmar front-end shell of the
Zelta TeX distribution from the layouts of shell versions 2.1 to 2.4 (legacy
and sectioned) to the keyed layout of version 2.5, byte for byte, and keeps
the previous file as NAME.OLD. For a legacy file it also reads the colour and
key companion files, NAME.COL and NAME.KEY.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Debian package names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME qm-upgrd)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries are computed from the binary where the tools for it
# are there (dpkg-dev, file); otherwise the libraries any g++ build links.
find_program(QM_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QM_FILE file)
mark_as_advanced(QM_DPKG_SHLIBDEPS QM_FILE)
if(QM_DPKG_SHLIBDEPS AND QM_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
