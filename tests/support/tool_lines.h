// SPDX-License-Identifier: MIT
// Long "[Tools]" lists, for runs whose new file is as long as a test needs:
// each tool line is copied into the keyed file as it is, after "Tool ".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_host {

// What stands beside each tool line: "Tool " and CR LF in the keyed file,
// CR LF alone in an option file.
inline constexpr std::size_t kInKeyedFile = 5 + 2;
inline constexpr std::size_t kInOptionFile = 2;

// Distinct tool lines that take exactly `bytes` bytes with `around` bytes
// beside each (`bytes` at least 64): by default as "Tool " lines of the
// keyed file. No line is longer than 250 characters, short of the
// 255-character cut.
inline std::vector<std::string> ToolLinesTaking(std::size_t bytes,
                                                std::size_t around = kInKeyedFile) {
  std::vector<std::string> lines;
  while (bytes > 0) {
    // Lines of 200 characters, and what is left (44 to 250) in the last one.
    std::size_t take = bytes > 250 + around ? 200 + around : bytes;
    // Appended piece by piece: GCC 12 at -O3 takes "T" + ... for an
    // overlapping copy (-Wrestrict) that it is not.
    std::string line = "T";
    line += std::to_string(lines.size());
    line += "=C:\\TOOLS\\";
    while (line.size() < take - around) line += char('a' + line.size() % 26);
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

// Where the first tool line stands: in an option file just after its
// "[Tools]" header, in the keyed file just after its "[Programs]" header.
inline std::size_t ToolsStart(const std::string& optionFile) {
  return optionFile.find("[Tools]\r\n") + 9;
}
inline std::size_t ProgramsStart(const std::string& keyedFile) {
  return keyedFile.find("[Programs]\r\n") + 12;
}

// `lines` added first to the option file `input` and to its new file
// `expected`.
inline void AddTools(const std::vector<std::string>& lines, std::string& input,
                     std::string& expected) {
  input.insert(ToolsStart(input), AsInput(lines));
  expected.insert(ProgramsStart(expected), AsToolOutput(lines));
}

}  // namespace testing_host
