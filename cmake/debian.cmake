# SPDX-License-Identifier: MIT
# The Linux install and its Debian package, laid out as Debian policy asks:
#
#   bin/qm_upgrd                              stripped in the package
#   share/man/man1/qm_upgrd.1.gz              the manual page
#   share/doc/qm-upgrd/copyright              LICENSE, in the machine-readable format
#   share/doc/qm-upgrd/changelog.gz           CHANGELOG.md, the upstream changelog
#   share/doc/qm-upgrd/changelog.Debian.gz    packaging/debian/changelog, whose newest
#                                             entry is this version, of its date in
#                                             CHANGELOG.md
#
# The last is the package's alone: `cmake --install` leaves it out
# (it is the component "debian", which cpack adds). Everything compressed
# is compressed with gzip -9n, and every time stamp in the package is the
# newest Debian changelog entry's (SOURCE_DATE_EPOCH, unless the builder sets
# it), so that the same sources give the same package.

# Debian package names allow no underscore.
set(QM_DEBIAN_NAME qm-upgrd)
set(QM_DEBIAN_RELEASE 1)
set(QM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QM_DEBIAN_NAME})
set(QM_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(QM_DEBIAN_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set(QM_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QM_CHANGELOG}
             ${QM_DEBIAN_CHANGELOG} ${QM_LICENSE})
find_program(QM_GZIP gzip REQUIRED)
mark_as_advanced(QM_GZIP)

# "2026-12-24" as the day of a Debian changelog's date: "Thu, 24 Dec 2026".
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
  if(day LESS 10)
    set(day "0${day}")  # as date -R writes it
  endif()
  set(${result} "${weekday_name}, ${day} ${month_name} ${year}" PARENT_SCOPE)
endfunction()

# "2026-12-24" as seconds since 1970-01-01 00:00 UTC, at midnight UTC: the
# days from the civil date (the proleptic Gregorian calendar, in eras of 400
# years), times 86400.
function(qm_epoch iso result)
  string(REGEX REPLACE "^0*([0-9]+)-0*([0-9]+)-0*([0-9]+)$" "\\1;\\2;\\3" parts "${iso}")
  list(GET parts 0 y)
  list(GET parts 1 m)
  list(GET parts 2 d)
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR mp "${m} + 9")
  else()
    math(EXPR mp "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${result} ${seconds} PARENT_SCOPE)
endfunction()

# The release's date, from its heading in CHANGELOG.md
# ("## [1.1.0] - 2026-12-24"): a version is released with its changelog.
file(STRINGS ${QM_CHANGELOG} heading
     REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9]+-[0-9]+-[0-9]+$")
if(NOT heading MATCHES "([0-9]+-[0-9]+-[0-9]+)$")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## [${PROJECT_VERSION}] - YYYY-MM-DD\""
                      " for the project's version: add the release to it")
endif()
set(QM_RELEASE_DATE ${CMAKE_MATCH_1})

# The Debian changelog is the packager's own, packaging/debian/changelog; its
# newest entry must be this release, of the same date.
file(STRINGS ${QM_DEBIAN_CHANGELOG} debian_entries REGEX "^${QM_DEBIAN_NAME} \\(")
file(STRINGS ${QM_DEBIAN_CHANGELOG} debian_trailers REGEX "^ -- ")
list(GET debian_entries 0 newest)
list(GET debian_trailers 0 newest_trailer)
set(want "${QM_DEBIAN_NAME} (${PROJECT_VERSION}-${QM_DEBIAN_RELEASE})")
string(FIND "${newest}" "${want}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is \"${newest}\", not ${want}")
endif()
# A later entry of the same day has a later time (lintian asks for it).
qm_debian_date(${QM_RELEASE_DATE} day)
set(time_re "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])")
if(NOT newest_trailer MATCHES ">  ${day} ${time_re}$")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not dated ${day},"
                      " the date of ${PROJECT_VERSION} in CHANGELOG.md, in the form"
                      " \"${day} HH:MM:SS +0000\"")
endif()

# Every time stamp in the package is the newest entry's time, as
# dpkg-parsechangelog gives it, so that two builds of the same sources give
# the same bytes.
qm_epoch(${QM_RELEASE_DATE} midnight)
math(EXPR time "(${CMAKE_MATCH_1} * 60 + ${CMAKE_MATCH_2}) * 60 + ${CMAKE_MATCH_3}")
math(EXPR zone "(${CMAKE_MATCH_4}1) * (${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}) * 60")
math(EXPR QM_SOURCE_DATE_EPOCH "${midnight} + ${time} - ${zone}")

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
                      "debian/changelog.Debian=${QM_DEBIAN_CHANGELOG}"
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
# What only the Debian package ships: a component that `cmake --install`
# leaves out unless asked (--component debian), and cpack puts in.
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${QM_DOC_DIR}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# One package of the default install and the Debian component.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
# The time stamps of the package, unless the builder gives its own.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/debian/cpack-config.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${QM_SOURCE_DATE_EPOCH})\n"
     "endif()\n")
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
