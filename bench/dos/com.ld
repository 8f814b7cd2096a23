/* SPDX-License-Identifier: MIT */
/* A .COM: one segment, loaded at 100h, the bytes as they are. */
OUTPUT_FORMAT(binary)
SECTIONS {
  . = 0x100;
  .text : { *(.text.start) *(.text*) *(.rodata*) *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
