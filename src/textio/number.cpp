// SPDX-License-Identifier: MIT
// The number syntax of the option files, parsed into a signed 16-bit value.
#include "textio/number.h"

#include <cstdint>

namespace {

// The -1 for a character that is no hex digit makes ParseNumber give 0 for the whole text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::int16_t ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return 0;
    for (; i < text.size(); ++i) {
      int digit = HexDigit(text[i]);
      if (digit < 0) return 0;
      value = (value << 4) | std::uint32_t(digit);  // digits past 32 bits are lost
    }
  } else {
    if (i == text.size()) return 0;
    // The signed 32-bit range: up to 2147483647, or 2147483648 negated.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      magnitude = magnitude * 10 + std::uint64_t(text[i] - '0');
      // Tested after every digit, so magnitude stays far below 64 bits and cannot wrap, however
      // long the text is.
      if (magnitude > limit) return 0;
    }
    value = std::uint32_t(magnitude);
  }
  // Unsigned negation wraps, so even 2147483648 is negated without signed overflow.
  if (negative) value = 0u - value;
  // For example, "40000" is within the limit, but its low 16 bits, 0x9C40, come out as -25536.
  return std::int16_t(std::uint16_t(value & 0xFFFFu));
}
