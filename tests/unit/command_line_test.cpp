// SPDX-License-Identifier: MIT
// The command line as each host hands it to the run: the raw tail of the
// PSP on DOS, the Windows program's line split as Windows programs split
// it and its wildcards expanded, and the first argument the driver takes
// from the tail. The Windows rules are plain text
// rules, so they are held against the table here; under wine,
// tests/windows/command_line_probe.cpp holds the Windows build of them
// against the same table on the lines as Windows passes them, and the cases
// with blanks in a name (drv-name-blank, drv-name-folder-blank) run the real
// program. The options (a dry run, the new file elsewhere) are held by
// e2e/command_line_test.cpp.
#include "host/windows/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/dos/dos_rules.h"
#include "support/windows_command_lines.h"

namespace {

TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  for (const CommandLineCase& c : CommandLineCases())
    EXPECT_EQ(c.arguments, host::SplitCommandLine(c.line)) << c.line;
}

// The folder a pattern is matched in stands for Windows' own match: the
// test gives the entries a pattern finds, in the folder's own order.
TEST(WindowsCommandLine, ExpandsWildcardsInTheLastPartInNameOrder) {
  std::vector<std::string> asked;
  host::Matches matches = [&](const std::string& pattern) {
    asked.push_back(pattern);
    if (pattern == "*.CFG" || pattern == "C:?.cfg")
      return std::vector<std::string>{"c.CFG", "B.CFG", "a.CFG"};
    if (pattern == "My Shell\\*") return std::vector<std::string>{"MY.CFG"};
    if (pattern == "/?") return std::vector<std::string>{"X"};
    return std::vector<std::string>{};
  };
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> expanded;
    std::vector<std::string> asked;  // the patterns matched
  };
  const Case cases[] = {
      {{"-a", "*.CFG", "X"}, {"-a", "a.CFG", "B.CFG", "c.CFG", "X"}, {"*.CFG"}},
      {{"C:?.cfg"}, {"C:a.CFG", "C:B.CFG", "C:c.CFG"}, {"C:?.cfg"}},
      {{"My Shell\\*"}, {"My Shell\\MY.CFG"}, {"My Shell\\*"}},
      // Nothing matches: the name stays as typed, for the run to find missing.
      {{"Q*.CFG", "sub/?"}, {"Q*.CFG", "sub/?"}, {"Q*.CFG", "sub/?"}},
      // A wildcard in the folder part alone is not matched at all.
      {{"S*\\MY", "S?/MY"}, {"S*\\MY", "S?/MY"}, {}},
      // Help, whatever the root of the drive holds.
      {{"/?"}, {"/?"}, {}},
  };
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(c.expanded, host::ExpandWildcards(c.typed, matches)) << c.typed[0];
    EXPECT_EQ(c.asked, asked) << c.typed[0];
  }
}

TEST(DosHostTest, CommandTailIsTheRawTailOfThePsp) {
  unsigned char psp[0x80] = {};
  const char tail[] = "  C:\\ZELTA\\QUILLMAR\tX\r";
  psp[0] = sizeof tail - 2;  // the CR does not count
  std::memcpy(psp + 1, tail, sizeof tail - 1);
  EXPECT_EQ("  C:\\ZELTA\\QUILLMAR\tX", host::PspTail(psp));

  unsigned char empty[0x80] = {0, '\r'};
  EXPECT_EQ("", host::PspTail(empty));

  // A length past the PSP's 127 bytes is cut to them.
  unsigned char damaged[0x80];
  std::memset(damaged, 'A', sizeof damaged);
  damaged[0] = 0xFF;
  EXPECT_EQ(std::string(0x7F, 'A'), host::PspTail(damaged));
}

TEST(FirstArgument, IsTheFirstRunOfBytesAboveBlank) {
  EXPECT_EQ("", FirstArgument(""));
  EXPECT_EQ("", FirstArgument(" \t \x01"));
  EXPECT_EQ("A", FirstArgument("A B"));
  EXPECT_EQ("\"A", FirstArgument(" \"A B\""));  // quotes mean nothing
  EXPECT_EQ("\xE4x", FirstArgument("\t\xE4x\ny"));
  EXPECT_EQ("!", FirstArgument(" ! x"));  // 0x21, the first byte that is no separator
  EXPECT_EQ("!0MY", FirstArgument("\x20!0MY"));
  EXPECT_EQ("0MY", FirstArgument("0MY"));
}

}  // namespace
