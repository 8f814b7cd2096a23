# SPDX-License-Identifier: MIT
# Tells how much of the 64 KiB the module may take qm_upgrd.wasm takes, and
# fails the build when it takes more.
file(SIZE ${MODULE} size)
math(EXPR left "65536 - ${size}")
if(size GREATER_EQUAL 65536)
  message(FATAL_ERROR "qm_upgrd.wasm: ${size} bytes, over the 64 KiB it must stay below")
endif()
message(STATUS "qm_upgrd.wasm: ${size} bytes; ${left} bytes of the 64 KiB left")
