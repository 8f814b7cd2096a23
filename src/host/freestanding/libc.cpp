// SPDX-License-Identifier: MIT
// The few C library functions the compiled code calls, for the builds that
// have no C library: DOS and WebAssembly. Built with -fno-builtin, so that
// none of these loops is turned back into a call of itself. On the 386, the
// DOS program, the string instructions do the moves; they work on DS:SI and
// ES:DI, both the program's one segment. Elsewhere they are plain loops.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace {

[[noreturn]] void EndGeneralFailure() {
#if defined(__i386__)
  // Straight to DOS in the few bytes of one call: function 4Ch, "end the
  // process", with the status in AL.
  asm volatile("int $0x21" : : "a"(std::uint16_t(0x4C00 | host::kGeneralFailure)));
  __builtin_unreachable();
#else
  host::Current().Exit(host::kGeneralFailure);
#endif
}

}  // namespace

extern "C" {

#if defined(__i386__)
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
#else
void* memcpy(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  auto* s = static_cast<const unsigned char*>(from);
  for (; n > 0; --n) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  // Overlapping, the target above: copy from the end down.
  while (n > 0) {
    --n;
    d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int c, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  for (; n > 0; --n) *d++ = static_cast<unsigned char>(c);
  return to;
}
#endif

int memcmp(const void* a, const void* b, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(a);
  auto* q = static_cast<const unsigned char*>(b);
  for (; n > 0; --n, ++p, ++q) {
    if (*p != *q) return *p - *q;
  }
  return 0;
}

#if defined(__i386__)
// The scan stops one past the byte found, with ZF set.
void* memchr(const void* s, int c, std::size_t n) {
  if (n == 0) return nullptr;
  auto* p = static_cast<const unsigned char*>(s);
  bool found;
  asm volatile("repne scasb" : "=@ccz"(found), "+D"(p), "+c"(n) : "a"(c) : "memory");
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}
#else
void* memchr(const void* s, int c, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  for (; n > 0; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}
#endif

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
