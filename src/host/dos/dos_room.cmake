# SPDX-License-Identifier: MIT
# Tells, from the linker's map, how much of the 64 KiB QM_UPGRD.COM takes
# and how much is left beyond the smallest arena and the stack.
file(STRINGS ${MAP} lines REGEX "(dos_arena_start|dos_room|dos_stack_size|dos_arena_min) = ")
foreach(line IN LISTS lines)
  if(line MATCHES "0x([0-9a-f]+) +(dos_[a-z_]+) = ")
    math(EXPR value "0x${CMAKE_MATCH_1}")
    set(${CMAKE_MATCH_2} ${value})
  endif()
endforeach()
math(EXPR image "${dos_arena_start} - 256")
message(STATUS "QM_UPGRD.COM: ${image} bytes of code and data, a stack of ${dos_stack_size}, "
  "an arena of at least ${dos_arena_min}; ${dos_room} bytes of the 64 KiB segment left")
