# SPDX-License-Identifier: MIT
# The DOS platform on DOS: QM_UPGRD.COM over int 21h (see cmake/dos.cmake).
enable_language(ASM)
add_library(qm_native_host STATIC src/host/dos_host.cpp src/host/dos_rules.cpp
  src/host/dos_libc.cpp)
target_include_directories(qm_native_host PUBLIC src)
# main.cpp starts the DOS host.
target_compile_definitions(qm_native_host PUBLIC QM_DOS)
# The C functions must stay loops, not calls of themselves.
set_source_files_properties(src/host/dos_libc.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)

# GNU ld itself links, with no C library and no start files: the linker
# script gives the layout and the output format.
find_program(QM_DOS_LD NAMES ld.bfd ld REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
  "${QM_DOS_LD} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# Links `target` into a .COM: the start file first, then everything laid
# out in one segment by cmake/dos.ld, which fails the link when the program
# does not fit. The map shows what takes the room.
function(dos_program target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/host/dos_start.S)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME QM_UPGRD SUFFIX .COM
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos.ld)
  target_link_options(${target} PRIVATE --gc-sections --orphan-handling=error
    -T ${PROJECT_SOURCE_DIR}/cmake/dos.ld
    -Map ${CMAKE_CURRENT_BINARY_DIR}/QM_UPGRD.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${CMAKE_CURRENT_BINARY_DIR}/QM_UPGRD.map
      -P ${PROJECT_SOURCE_DIR}/cmake/dos_room.cmake
    VERBATIM)
endfunction()
