# SPDX-License-Identifier: MIT
# Run by cpack on the Debian package's files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): strips the program as dh_strip does, without the
# symbols a program does not need and without the .comment and .note sections
# that name the compiler.
cmake_minimum_required(VERSION 3.22)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
  message(FATAL_ERROR "deb-strip.cmake: no program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QM_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program}: ${status}")
  endif()
endforeach()
