// SPDX-License-Identifier: MIT
// The Windows command line's rules as a table: a raw command line, the
// program's name first, and the arguments a Windows program's main sees.
// Held against the rules by the unit tests on Linux, and under wine by a
// Windows program that is started with each line as it stands.
#pragma once

#include <string>
#include <vector>

struct CommandLineCase {
  const char* line;  // the whole command line, the program's name first
  std::vector<std::string> arguments;
};

inline const std::vector<CommandLineCase>& CommandLineCases() {
  static const std::vector<CommandLineCase> cases = {
      {"qm_upgrd", {}},
      {"qm_upgrd   \t ", {}},
      {"qm_upgrd MY", {"MY"}},
      {"qm_upgrd  MY \t OTHER ", {"MY", "OTHER"}},
      // Quotes group blanks and are removed, wherever they stand.
      {"qm_upgrd \"MYSHELL\"", {"MYSHELL"}},
      {"qm_upgrd \"C:\\My Shell\\MYSHELL\"", {"C:\\My Shell\\MYSHELL"}},
      {"qm_upgrd C:\\\\\"My Shell\"\\MY", {"C:\\My Shell\\MY"}},
      // One backslash before a quote makes the quote a character: the trap
      // of a quoted part that follows a folder's backslash.
      {"qm_upgrd C:\\\"My Shell\"\\MY", {"C:\"My", "Shell\\MY"}},
      {"qm_upgrd \"a b\"c d", {"a bc", "d"}},
      {"qm_upgrd \"\"", {""}},
      {"qm_upgrd \"unclosed blank", {"unclosed blank"}},
      // Backslashes are backslashes, unless a quote follows them.
      {"qm_upgrd a\\b\\\\c", {"a\\b\\\\c"}},
      {"qm_upgrd \"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},  // 2n + quote: n, and a quote
      {"qm_upgrd a\\\"b", {"a\"b"}},                       // 2n+1 + quote: n, and a "
      {"qm_upgrd a\\\\\\\"b", {"a\\\"b"}},
      {"qm_upgrd a\\\\\\\\\"b c\"", {"a\\\\b c"}},
      // Two quotes within quotes are one, and the quoted part goes on.
      {"qm_upgrd \"a\"\"b c\"", {"a\"b c"}},
      {"qm_upgrd \"\"\"\"", {"\""}},
      // The program's name has no backslash rules, only its quotes.
      {"\"C:\\Program Files\\qm_upgrd.exe\" MY", {"MY"}},
      {"C:\\tools\\qm_upgrd.exe\tMY", {"MY"}},
      {"\"C:\\x\\\"MY", {"MY"}},
      {"qm\"_up grd\" MY", {"grd MY"}},  // the name ends at the blank; the quote opens
  };
  return cases;
}
