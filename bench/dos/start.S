# SPDX-License-Identifier: MIT
# The .COM's entry at 100h: the code is 32-bit code run in 16-bit mode.
.code16gcc
.section .text.start, "ax"
.globl _start
_start:
  calll BlockCopy
