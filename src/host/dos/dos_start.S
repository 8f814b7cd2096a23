// SPDX-License-Identifier: MIT
// The start of QM_UPGRD.COM and its two interrupt handlers.
//
// DOS loads a .COM at offset 100h of one segment, with CS, DS, ES and SS all
// on the PSP, and SP at the top of the memory it gave (FFFEh when a whole
// 64 KiB segment was free). The compiled code is 32-bit code run in 16-bit
// mode (.code16gcc): calls push 32-bit return addresses, and ESP must have
// a zero upper half.

        .code16gcc
        .section .text.start,"ax",@progbits
        .globl _start
_start:
        cld
        // The top of the program's memory: SP, unless the block DOS gave
        // ends below it (DOSBox starts a .COM with SP at FFFEh in any block).
        // Offset 2 of the PSP is the segment just past the block.
        movw %sp, %bx
        movw 2, %ax
        movw %ds, %dx
        subw %dx, %ax
        cmpw $0x1000, %ax
        jae .Ltop_known
        shlw $4, %ax
        cmpw %ax, %bx
        jbe .Ltop_known
        movw %ax, %bx
.Ltop_known:
        // The code, data, the smallest arena and the stack must lie below
        // that top; otherwise end at once with status 8 (not enough
        // memory).
        cmpw $dos_stack_need, %bx
        jb .Lno_memory
        andw $0xFFFE, %bx
        movw %bx, %sp
        // DOS loads only the file: zero what follows it. The string
        // instructions take 32-bit addresses here, so the upper halves of
        // EDI and ECX, which DOS leaves as they were, are set too.
        movl $__bss_start, %edi
        movl $__bss_end, %ecx
        subl %edi, %ecx
        xorw %ax, %ax
        rep stosb
        movw %sp, %ax
        subw $dos_stack_size, %ax
        movw %ax, dos_stack_floor
        movzwl %sp, %esp
        calll main
        movb $0x4C, %ah
        int $0x21
.Lno_memory:
        movw $0x4C08, %ax
        int $0x21

        .code16
        .section .text.handlers,"ax",@progbits
// Int 23h, Ctrl-C or Ctrl-Break: the run ends at once with status 255 and no
// message. Standard output is written through, so nothing waits in a buffer.
        .globl dos_on_break
dos_on_break:
        movw $0x4CFF, %ax
        int $0x21

// Int 24h, a critical error: answer "fail", so that the call fails with
// carry set, and keep the critical-error code (the low byte of DI) for the
// error number the call then gives (150 + the code). Only CS is known here.
        .globl dos_on_critical
dos_on_critical:
        movw %di, %cs:dos_critical_di
        movb $1, %cs:dos_critical_seen
        movb $3, %al
        iret

        .section .bss.dos_start,"aw",@nobits
        .globl dos_critical_di, dos_critical_seen, dos_stack_floor
        .p2align 1
dos_critical_di:
        .skip 2
dos_stack_floor:
        .skip 2
dos_critical_seen:
        .skip 1
