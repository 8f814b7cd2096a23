// SPDX-License-Identifier: MIT
// Pure text rules: built into the Windows program, and into the Linux unit
// tests, which hold them against a table.
#include "host/windows/command_line.h"

namespace host {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  if (at(p) == '"') {
    ++p;
    while (at(p) != '\0' && at(p) != '"') ++p;
    if (at(p) == '"') ++p;
  } else {
    while (at(p) != '\0' && at(p) != ' ' && at(p) != '\t') ++p;
  }
  std::vector<std::string> arguments;
  for (;;) {
    while (at(p) == ' ' || at(p) == '\t') ++p;
    if (at(p) == '\0') break;
    std::string argument;
    bool quoted = false;
    for (;;) {
      std::size_t slashes = 0;
      while (at(p) == '\\') {
        ++p;
        ++slashes;
      }
      bool copy = true;
      if (at(p) == '"') {
        if (slashes % 2 == 0) {
          if (quoted && at(p + 1) == '"') {
            ++p;  // "" within quotes: one quote, still quoted
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      argument.append(slashes, '\\');
      char c = at(p);
      if (c == '\0' || (!quoted && (c == ' ' || c == '\t'))) break;
      if (copy) argument += c;
      ++p;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace host
