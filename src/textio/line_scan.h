// SPDX-License-Identifier: MIT
// Finding the end of a line in a read buffer, copying the line on the way.
// Both readers work in blocks of kBlockSlack bytes: they may read up to
// kBlockSlack - 1 bytes past the `size` bytes they search, and write as many
// past the `room` bytes they copy, so both sides need that much spare room.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#endif

#include "textio/bounded.h"

inline constexpr unsigned char kCR = 0x0D;

// The offset of the first CR among the `size` bytes at `from`, else `size`.
// The bytes before it, up to `room` of them, are copied to `to`.
inline std::size_t ScanLineBytes(const unsigned char* from, std::size_t size, char* to,
                                 std::size_t room) {
  const void* cr = std::memchr(from, kCR, size);
  std::size_t span =
      cr != nullptr ? std::size_t(static_cast<const unsigned char*>(cr) - from) : size;
  CopyBlocks(to, from, span < room ? span : room);
  return span;
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time: one pass both finds and copies.
inline std::size_t ScanLineVectors(const unsigned char* from, std::size_t size, char* to,
                                   std::size_t room) {
  static_assert(kBlockSlack == sizeof(__m128i));
  const __m128i crs = _mm_set1_epi8(char(kCR));
  for (std::size_t i = 0; i < size; i += kBlockSlack) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    if (i < room) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    auto hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs)));
    if (hits != 0) {
      std::size_t at = i + std::size_t(std::countr_zero(hits));
      return at < size ? at : size;  // a CR past `size` is not searched for
    }
  }
  return size;
}
#endif

inline std::size_t ScanLine(const unsigned char* from, std::size_t size, char* to,
                            std::size_t room) {
#if defined(__SSE2__)
  return ScanLineVectors(from, size, to, room);
#else
  return ScanLineBytes(from, size, to, room);
#endif
}
