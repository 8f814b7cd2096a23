// SPDX-License-Identifier: MIT
// BLKCOPY FROM TO: copies the file FROM to a new file TO in blocks of 4 KiB
// through DOS (int 21h), the least a DOS program that rewrites a file must
// do; the benchmark's emulated floor. Exit status 0, or 1 on any failure.

static unsigned char block[4096];

// One int 21h call: AX, BX, CX, DX in; AX out, the carry flag in *failed.
static unsigned short Dos(unsigned short ax, unsigned short bx, unsigned short cx,
                          unsigned short dx, int* failed) {
  unsigned char carry;
  __asm__ volatile("int $0x21\n\tsetc %1"
                   : "+a"(ax), "=qm"(carry)
                   : "b"(bx), "c"(cx), "d"(dx)
                   : "memory", "cc");
  *failed = carry;
  return ax;
}

static void Exit(unsigned char status) {
  __asm__ volatile("int $0x21" : : "a"(0x4C00 | status));
  for (;;) {
  }
}

void BlockCopy(void) {
  // The command tail at 80h: its length, then the text.
  volatile unsigned char* tail = (volatile unsigned char*)0x80;
  unsigned length = tail[0], i = 1;
  unsigned short names[2];
  for (int n = 0; n < 2; n++) {
    while (i <= length && tail[i] == ' ') i++;
    names[n] = (unsigned short)(0x80 + i);
    while (i <= length && tail[i] != ' ') i++;
    if (i > length + 1 || names[n] == 0x80 + i) Exit(1);
    tail[i++] = 0;  // the name ends with a zero byte
  }
  int failed;
  unsigned short from = Dos(0x3D00, 0, 0, names[0], &failed);
  if (failed) Exit(1);
  unsigned short to = Dos(0x3C00, 0, 0, names[1], &failed);
  if (failed) Exit(1);
  for (;;) {
    unsigned short got =
        Dos(0x3F00, from, sizeof block, (unsigned short)(unsigned long)block, &failed);
    if (failed) Exit(1);
    if (got == 0) break;
    unsigned short put = Dos(0x4000, to, got, (unsigned short)(unsigned long)block, &failed);
    if (failed || put != got) Exit(1);
  }
  Dos(0x3E00, to, 0, 0, &failed);
  if (failed) Exit(1);
  Dos(0x3E00, from, 0, 0, &failed);
  Exit(0);
}
