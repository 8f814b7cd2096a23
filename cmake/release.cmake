# SPDX-License-Identifier: MIT
# The release's date, from its heading in CHANGELOG.md
# ("## [1.2.0] - 2027-01-01"): a version is released with its changelog.
#
#   QM_RELEASE_DATE          2027-01-01
#   QM_RELEASE_EPOCH         that day at 00:00 UTC, in seconds since 1970: the
#                            time of every entry of the ZIP files, so that the
#                            same sources give the same bytes
#   QM_COPYRIGHT_YEARS       2026-2027: the year of the first release in
#                            CHANGELOG.md to this release's year (one year
#                            alone when they are the same), which --version,
#                            the manual page and the Windows program's
#                            version resource show, and LICENSE must say
#
# The one place these are computed: the configure step includes this file,
# and the scripts run it (scripts/lib/version.sh), which prints one of them:
#
#   cmake -DQM_VERSION=1.2.0 -DQM_PRINT=date|epoch|years -P cmake/release.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  get_filename_component(qm_source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  if(NOT QM_VERSION OR NOT QM_PRINT MATCHES "^(date|epoch|years)$")
    message(FATAL_ERROR "usage: cmake -DQM_VERSION=X.Y.Z -DQM_PRINT=date|epoch|years -P "
                        "${CMAKE_CURRENT_LIST_FILE}")
  endif()
  set(qm_version ${QM_VERSION})
else()
  set(qm_source ${PROJECT_SOURCE_DIR})
  set(qm_version ${PROJECT_VERSION})
endif()
set(QM_CHANGELOG ${qm_source}/CHANGELOG.md)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QM_CHANGELOG})
endif()

# "2027-01-01" as seconds since 1970-01-01 00:00 UTC, at midnight UTC: the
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

file(STRINGS ${QM_CHANGELOG} heading
     REGEX "^## \\[${qm_version}\\] - [0-9]+-[0-9]+-[0-9]+$")
if(NOT heading MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## [${qm_version}] - YYYY-MM-DD\""
                      " for the project's version: add the release to it")
endif()
set(QM_RELEASE_DATE ${CMAKE_MATCH_1})
qm_epoch(${QM_RELEASE_DATE} QM_RELEASE_EPOCH)

# The first release is the changelog's last heading.
file(STRINGS ${QM_CHANGELOG} headings REGEX "^## \\[[0-9.]+\\] - [0-9]+-[0-9]+-[0-9]+$")
list(GET headings -1 first)
string(REGEX MATCH "([0-9][0-9][0-9][0-9])-[0-9]+-[0-9]+$" first "${first}")
set(first_year ${CMAKE_MATCH_1})
string(SUBSTRING ${QM_RELEASE_DATE} 0 4 release_year)
if(first_year STREQUAL release_year)
  set(QM_COPYRIGHT_YEARS ${release_year})
else()
  set(QM_COPYRIGHT_YEARS ${first_year}-${release_year})
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  set(value_date ${QM_RELEASE_DATE})
  set(value_epoch ${QM_RELEASE_EPOCH})
  set(value_years ${QM_COPYRIGHT_YEARS})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${value_${QM_PRINT}})
  return()
endif()

# LICENSE is read as it stands by people and by every package: its line must
# show the same years.
set(QM_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QM_LICENSE})
file(STRINGS ${QM_LICENSE} license_line REGEX "^Copyright \\(c\\) ")
if(NOT license_line STREQUAL "Copyright (c) ${QM_COPYRIGHT_YEARS} The qm_upgrd authors")
  message(FATAL_ERROR "LICENSE says \"${license_line}\", but CHANGELOG.md's releases span "
                      "${QM_COPYRIGHT_YEARS}: write that in LICENSE and debian/copyright")
endif()
