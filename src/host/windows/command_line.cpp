// SPDX-License-Identifier: MIT
// Pure text rules: built into the Windows program, and into the Linux unit
// tests, which hold them against a table.
#include "host/windows/command_line.h"

#include <algorithm>
#include <cctype>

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

namespace {

// Name order: letters without regard to case, then byte for byte, so that
// the order is the same whatever order the folder lists them in.
bool InNameOrder(const std::string& a, const std::string& b) {
  auto folded = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
  auto byFolded = [&](char x, char y) { return folded(x) < folded(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byFolded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byFolded)) return false;
  return a < b;
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         const Matches& matches) {
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments) {
    std::size_t folder = argument.find_last_of("\\/:");
    folder = folder == std::string::npos ? 0 : folder + 1;
    // "/?" asks for help, and is no pattern of one-letter names in the
    // drive's root.
    std::vector<std::string> found;
    if (argument != "/?" && argument.find_first_of("*?", folder) != std::string::npos)
      found = matches(argument);
    if (found.empty()) {
      expanded.push_back(argument);
      continue;
    }
    std::sort(found.begin(), found.end(), InNameOrder);
    for (const std::string& name : found) expanded.push_back(argument.substr(0, folder) + name);
  }
  return expanded;
}

}  // namespace host
