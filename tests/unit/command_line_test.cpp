// SPDX-License-Identifier: MIT
// The command line as each host hands it to the run: the raw tail of the
// PSP on DOS, the Windows program's line split as Windows programs split
// it, and the first argument the driver takes from the tail. The Windows rules are plain text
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

#include "driver/driver.h"
#include "host/dos/dos_rules.h"
#include "support/windows_command_lines.h"

namespace {

TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  for (const CommandLineCase& c : CommandLineCases())
    EXPECT_EQ(c.arguments, host::SplitCommandLine(c.line)) << c.line;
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
