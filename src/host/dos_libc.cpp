// SPDX-License-Identifier: MIT
// The few C library functions the compiled code calls, for DOS, where there
// is no C library. Built with -fno-builtin, so that none of these loops is
// turned back into a call of itself. The string instructions work on DS:SI
// and ES:DI, both the program's one segment.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdint>

namespace {

[[noreturn]] void EndGeneralFailure() {
  asm volatile("int $0x21" : : "a"(std::uint16_t(0x4CA2)));
  __builtin_unreachable();
}

}  // namespace

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
  void* d = to;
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

void* memchr(const void* s, int c, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  for (; n > 0; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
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
