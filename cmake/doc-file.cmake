# SPDX-License-Identifier: MIT
# Makes one shipped documentation file from a source file, at build time:
#
#   cmake -DMODE=gzip   -DIN=FILE -DOUT=FILE.gz -DGZIP=gzip  -P doc-file.cmake
#   cmake -DMODE=crlf   -DIN=FILE -DOUT=FILE.txt             -P doc-file.cmake
#   cmake -DMODE=manual -DIN=PAGE -DOUT=MANUAL.txt -DGROFF=groff [-DHOST=windows|dos]
#         -P doc-file.cmake
#
# gzip:   compressed with gzip -9n, which stores no name and no time stamp, so
#         the same source always gives the same bytes.
# crlf:   the text with CR LF line ends, for Windows.
# manual: the manual page rendered as plain ASCII text, 78 columns, with no
#         overstrikes for bold or underline (grotty -c -b -o -u), CR LF line
#         ends; any warning of groff is an error. HOST names the system the
#         text is for (linux, the default, windows or dos): the page shows
#         that system's commands, examples and files.
cmake_minimum_required(VERSION 3.22)

function(write_crlf text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}.part" "${text}")
  file(RENAME "${OUT}.part" "${OUT}")
endfunction()

if(MODE STREQUAL "gzip")
  execute_process(COMMAND "${GZIP}" -9n -c "${IN}" OUTPUT_FILE "${OUT}.part"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${IN}: ${status}")
  endif()
  file(RENAME "${OUT}.part" "${OUT}")
elseif(MODE STREQUAL "crlf")
  file(READ "${IN}" text)
  write_crlf("${text}")
elseif(MODE STREQUAL "manual")
  if(NOT DEFINED HOST)
    set(HOST linux)
  endif()
  execute_process(COMMAND "${GROFF}" -Tascii -P-cbou -mandoc -ww -dqm-host=${HOST} "${IN}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff ${IN}: ${status}\n${warnings}")
  endif()
  # A backspace would be an overstrike that the options above did not suppress.
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
  # One blank line where the page has several, as man shows it on a terminal.
  string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
  write_crlf("${text}")
else()
  message(FATAL_ERROR "doc-file.cmake: unknown MODE '${MODE}'")
endif()
