# SPDX-License-Identifier: MIT
# The system's C++ headers for the freestanding builds (cmake/dos.cmake,
# cmake/wasm.cmake), found where the host's C++ compiler finds them: its
# #include <...> search list, as "QM_HOST_CXX -x c++ -E -v" prints it.
#
#   QM_HOST_CXX             the compiler asked (default: the first of g++,
#                           c++ and clang++ on the PATH)
#   QM_SYSTEM_HEADERS_CXX   the C++ library's folders, in the compiler's
#                           order (its own and its target's, not backward/):
#                           /usr/include/c++/12 and
#                           /usr/include/x86_64-linux-gnu/c++/12 on Debian 12
#   QM_SYSTEM_HEADERS_TARGET the C library's folder for the target, the
#                           first that holds gnu/stubs.h: on Debian
#                           /usr/include/x86_64-linux-gnu, elsewhere often
#                           /usr/include itself
#   QM_SYSTEM_HEADERS_C     the C library's folder, the first that holds
#                           features.h: /usr/include
#
# A toolchain file is read again for every check the configure step compiles,
# so this asks the compiler each time; it takes a few milliseconds.
if(NOT QM_HOST_CXX)
  find_program(QM_HOST_CXX NAMES g++ c++ clang++)
  mark_as_advanced(QM_HOST_CXX)
endif()
if(NOT QM_HOST_CXX)
  message(FATAL_ERROR "No host C++ compiler (g++, c++ or clang++) to ask where the system's C++ "
                      "headers are: install one, or give its path as -DQM_HOST_CXX=...")
endif()
execute_process(COMMAND ${QM_HOST_CXX} -x c++ -E -v -
                INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE qm_search RESULT_VARIABLE qm_status)
if(NOT qm_status EQUAL 0)
  message(FATAL_ERROR "${QM_HOST_CXX} -x c++ -E -v: status ${qm_status}:\n${qm_search}")
endif()

set(QM_SYSTEM_HEADERS_CXX "")
set(QM_SYSTEM_HEADERS_TARGET "")
set(QM_SYSTEM_HEADERS_C "")
set(qm_in_list FALSE)
string(REPLACE "\n" ";" qm_search "${qm_search}")
foreach(qm_line IN LISTS qm_search)
  if(qm_line MATCHES "^#include <...> search starts here:")
    set(qm_in_list TRUE)
  elseif(qm_line MATCHES "^End of search list")
    break()
  elseif(qm_in_list AND qm_line MATCHES "^ (/.*[^ ])")
    # clang names the folders from its own (/usr/bin/../lib/gcc/...).
    cmake_path(SET qm_dir NORMALIZE "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(.)/$" "\\1" qm_dir "${qm_dir}")
    if(qm_dir MATCHES "/c\\+\\+/")
      if(NOT qm_dir MATCHES "/backward$")
        list(APPEND QM_SYSTEM_HEADERS_CXX ${qm_dir})
      endif()
    else()
      if(NOT QM_SYSTEM_HEADERS_TARGET AND EXISTS ${qm_dir}/gnu/stubs.h)
        set(QM_SYSTEM_HEADERS_TARGET ${qm_dir})
      endif()
      if(NOT QM_SYSTEM_HEADERS_C AND EXISTS ${qm_dir}/features.h)
        set(QM_SYSTEM_HEADERS_C ${qm_dir})
      endif()
    endif()
  endif()
endforeach()
if(NOT QM_SYSTEM_HEADERS_CXX OR NOT QM_SYSTEM_HEADERS_TARGET OR NOT QM_SYSTEM_HEADERS_C)
  message(FATAL_ERROR "${QM_HOST_CXX} searches no C++ library's folder (.../c++/...), or none "
                      "with gnu/stubs.h or features.h: install its C++ library's headers "
                      "(libstdc++-dev) and the C library's (libc6-dev)")
endif()
unset(qm_search)
unset(qm_status)
unset(qm_in_list)
unset(qm_line)
unset(qm_dir)
