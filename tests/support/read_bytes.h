// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_host {

// The most a test reads back of one file: as much as a run of the binary
// may write to one (see e2e::DefaultLimits).
inline constexpr std::uintmax_t kReadBackBytes = std::uintmax_t(64) << 20;

// A file's bytes, exactly; empty when it cannot be read. Throws when it
// holds more than `maxBytes`, rather than reading it all.
inline std::string ReadBytes(const std::filesystem::path& path,
                             std::uintmax_t maxBytes = kReadBackBytes) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (bytes.size() + std::uintmax_t(in.gcount()) > maxBytes)
      throw std::length_error(path.string() + " holds more than " + std::to_string(maxBytes) +
                              " bytes, more than a test reads back");
    bytes.append(buffer, std::size_t(in.gcount()));
  }
  return bytes;
}

}  // namespace testing_host
