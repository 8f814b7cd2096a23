// SPDX-License-Identifier: MIT
// Long "[Tools]" lists, for runs whose new file is as long as a test needs:
// each tool line is copied into the keyed file as it is, after "Tool ".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_host {

// Distinct tool lines that come out as "Tool " lines taking exactly `bytes`
// bytes of the keyed file, CR LF included (`bytes` at least 64). No line
// reaches the 255-character cut.
inline std::vector<std::string> ToolLinesTaking(std::size_t bytes) {
  constexpr std::size_t kAround = 5 + 2;  // "Tool " and CR LF
  std::vector<std::string> lines;
  while (bytes > 0) {
    // 207 bytes a line, and what is left (51 to 257 bytes) in the last one.
    std::size_t take = bytes > 257 ? 207 : bytes;
    // Appended piece by piece: GCC 12 at -O3 takes "T" + ... for an
    // overlapping copy (-Wrestrict) that it is not.
    std::string line = "T";
    line += std::to_string(lines.size());
    line += "=C:\\TOOLS\\";
    while (line.size() < take - kAround) line += char('a' + line.size() % 26);
    lines.push_back(line);
    bytes -= take;
  }
  return lines;
}

// The lines as an option file holds them, and as the keyed file writes them.
inline std::string AsInput(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
inline std::string AsToolOutput(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "Tool " + line + "\r\n";
  return text;
}

}  // namespace testing_host
