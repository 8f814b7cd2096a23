# SPDX-License-Identifier: MIT
# The Linux install and its Debian package, laid out as Debian policy asks:
#
#   bin/qm_upgrd                              stripped in the package
#   share/man/man1/qm_upgrd.1.gz              the manual page
#   share/doc/qm-upgrd/copyright              LICENSE, in the machine-readable format
#   share/doc/qm-upgrd/changelog.gz           CHANGELOG.md, the upstream changelog
#   share/doc/qm-upgrd/changelog.Debian.gz    one Debian changelog entry per release
#                                             of CHANGELOG.md, up to this version
#   share/lintian/overrides/qm-upgrd          what lintian reports of a first release,
#                                             and why it stays
#
# Everything compressed is compressed with gzip -9n, so that the same sources
# give the same package.

# Debian package names allow no underscore.
set(QM_DEBIAN_NAME qm-upgrd)
set(QM_DEBIAN_RELEASE 1)
set(QM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QM_DEBIAN_NAME})
set(QM_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(QM_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QM_CHANGELOG} ${QM_LICENSE})
find_program(QM_GZIP gzip REQUIRED)
mark_as_advanced(QM_GZIP)

# "2026-12-24" as a changelog's date: "Thu, 24 Dec 2026 00:00:00 +0000".
function(qm_debian_date iso result)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a date: ${iso}")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # The day of the week (0 Sunday), by Sakamoto's method.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${result} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The Debian changelog, from the release headings of CHANGELOG.md
# ("## [1.0.0] - 2026-12-24"), newest first. The project's version must have
# one: a version is released with its changelog.
file(STRINGS ${QM_CHANGELOG} releases
     REGEX "^## \\[[0-9]+\\.[0-9]+\\.[0-9]+\\] - [0-9-]+$")
set(entries "")
set(entry_count 0)
set(found OFF)
list(LENGTH releases count)
set(n 0)
foreach(heading IN LISTS releases)
  math(EXPR n "${n} + 1")
  string(REGEX REPLACE "^## \\[([0-9.]+)\\] - ([0-9-]+)$" "\\1;\\2" release "${heading}")
  list(GET release 0 version)
  list(GET release 1 date)
  if(version VERSION_GREATER PROJECT_VERSION)
    continue()
  endif()
  if(version VERSION_EQUAL PROJECT_VERSION)
    set(found ON)
  endif()
  if(n EQUAL count)
    set(change "Initial release.")
  else()
    set(change "New upstream release ${version}: see changelog.gz.")
  endif()
  math(EXPR entry_count "${entry_count} + 1")
  qm_debian_date(${date} when)
  string(APPEND entries
         "${QM_DEBIAN_NAME} (${version}-${QM_DEBIAN_RELEASE}) unstable; urgency=medium\n\n"
         "  * ${change}\n\n"
         " -- ${CPACK_PACKAGE_CONTACT}  ${when}\n\n")
endforeach()
if(NOT found)
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## [${PROJECT_VERSION}] - YYYY-MM-DD\""
                      " for the project's version: add the release to it")
endif()
string(REGEX REPLACE "\n\n$" "\n" entries "${entries}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog.Debian "${entries}")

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
                      "debian/changelog.Debian=${PROJECT_BINARY_DIR}/debian/changelog.Debian"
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

install(TARGETS qm_upgrd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/qm_upgrd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.gz
              ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${QM_DOC_DIR})
# Its one override is for the first release only (see the file).
if(entry_count EQUAL 1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/qm-upgrd.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${QM_DEBIAN_NAME})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME ${QM_DEBIAN_NAME})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QM_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped as dh_strip strips, by cmake/deb-strip.cmake.
set(CPACK_QM_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-strip.cmake)
# Control files owned by root with the modes dpkg expects (0644, scripts 0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
