// SPDX-License-Identifier: MIT
// Bounded strings: storing more than the capacity keeps the first
// characters and drops the rest, never an error. Characters are bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/host.h"

// Storage that lines are moved in and out of in blocks has this many spare
// bytes past its end, so that the last block may run over.
inline constexpr std::size_t kBlockSlack = 16;

// Copies n bytes a block at a time: up to kBlockSlack - 1 bytes past n are
// read from `from` and written to `to`, both of which must have that room.
inline void CopyBlocks(void* to, const void* from, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < n; i += kBlockSlack) std::memcpy(out + i, in + i, kBlockSlack);
}

template <std::size_t N>
class Bounded {
 public:
  static constexpr std::size_t kCapacity = N;

  Bounded() = default;
  Bounded(std::string_view text) { Assign(text); }  // NOLINT: cuts like a store

  Bounded& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }

  void Clear() { size_ = 0; }
  void Assign(std::string_view text) {
    size_ = 0;
    Append(text);
  }
  void Append(std::string_view text) {
    std::size_t n = text.size() < N - size_ ? text.size() : N - size_;
    for (std::size_t i = 0; i < n; ++i) data_[size_ + i] = text[i];
    size_ += n;
  }
  void Append(char c) {
    if (size_ < N) data_[size_++] = c;
  }
  // Inserts `c` before index `at` (0-based, at most size()); a full string
  // drops its last character to make room.
  void Insert(std::size_t at, char c) {
    if (at >= N) return;
    std::size_t end = size_ < N ? size_ : N - 1;
    for (std::size_t i = end; i > at; --i) data_[i] = data_[i - 1];
    data_[at] = c;
    if (size_ < N) ++size_;
  }
  // For a reader that fills the string in place.
  char* storage() { return data_; }
  const char* storage() const { return data_; }
  void SetSize(std::size_t size) { size_ = size < N ? size : N; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT

 private:
  // Only the first size_ characters hold anything; the slack is for CopyBlocks.
  char data_[N + kBlockSlack] = {};
  std::size_t size_ = 0;
};

using ShortString = Bounded<79>;
using LongString = Bounded<255>;
// A whole file name, folder included.
using PathString = Bounded<host::kMaxName>;

// A line composed by concatenation, cut at 255 characters.
template <typename... Parts>
LongString Join(const Parts&... parts) {
  LongString line;
  (line.Append(std::string_view(parts)), ...);
  return line;
}

// A line starts with a character only when it is not empty and its first
// character is that one.
inline bool StartsWith(std::string_view line, char c) {
  return !line.empty() && line[0] == c;
}
