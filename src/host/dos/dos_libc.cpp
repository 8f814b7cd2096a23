// SPDX-License-Identifier: MIT
// The few C library functions the compiled code calls, for DOS, where there
// is no C library. Built with -fno-builtin, so that none of these loops is
// turned back into a call of itself. The string instructions work on DS:SI
// and ES:DI, both the program's one segment.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdint>

#include "host/dos/dos_int21.h"

namespace {

[[noreturn]] void EndGeneralFailure() {
  asm volatile("int $0x21" : : "a"(std::uint16_t(host::int21::kExit | 0xA2)));
  __builtin_unreachable();
}

}  // namespace

extern "C" {

// Four bytes a move, then the last few one by one.
void* memcpy(void* to, const void* from, std::size_t n) {
  void* d = to;
  std::size_t words = n >> 2;
  asm volatile("rep movsl" : "+D"(d), "+S"(from), "+c"(words) : : "memory");
  n &= 3;
  asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  // Overlapping, the target above: copy from the end down.
  d += n - 1;
  s += n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return to;
}

void* memset(void* to, int c, std::size_t n) {
  void* d = to;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(a);
  auto* q = static_cast<const unsigned char*>(b);
  for (; n > 0; --n, ++p, ++q) {
    if (*p != *q) return *p - *q;
  }
  return 0;
}

// The scan stops one past the byte found, with ZF set.
void* memchr(const void* s, int c, std::size_t n) {
  if (n == 0) return nullptr;
  auto* p = static_cast<const unsigned char*>(s);
  bool found;
  asm volatile("repne scasb" : "=@ccz"(found), "+D"(p), "+c"(n) : "a"(c) : "memory");
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}

std::size_t strlen(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Neither can happen; should one, the run ends with the status of a general
// failure.
void __cxa_pure_virtual() {
  EndGeneralFailure();
}

}  // extern "C"

// string_view::substr with a start past the end; the core never asks for it.
void std::__throw_out_of_range_fmt(const char*, ...) {
  EndGeneralFailure();
}
