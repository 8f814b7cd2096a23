/* SPDX-License-Identifier: MIT */
/* QM_UPGRD.COM: one 64 KiB segment. From offset 100h: the code, the
   constants, the data and the zeroed data; then the arena that Resize hands
   out (the "[Formats]" entries); then the stack up to the top. The link
   fails when they do not fit. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

dos_stack_size = 4K;
dos_arena_min = 10000;

SECTIONS {
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text.handlers)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.*) *(.ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  dos_arena_start = .;
  dos_stack_need = dos_arena_start + dos_arena_min + dos_stack_size;
  dos_psp_tail = 0x80;
  dos_room = 0xFFFE - dos_stack_need;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}

ASSERT(SIZEOF(.init_array) == 0, "QM_UPGRD.COM has static constructors: nothing runs them")
ASSERT(dos_stack_need <= 0xFFFE, "QM_UPGRD.COM does not fit in 64 KiB with its arena and stack")
