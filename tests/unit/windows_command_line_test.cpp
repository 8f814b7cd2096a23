// SPDX-License-Identifier: MIT
// The Windows program's command line, split as Windows programs split it.
// The rules are plain text rules, so they are held against the table here;
// under wine, tests/windows/command_line_probe.cpp holds the Windows build of
// them against the same table on the lines as Windows passes them, and the
// cases with blanks in a name (drv-name-blank, drv-name-folder-blank) run the
// real program.
#include <gtest/gtest.h>

#include "host/windows/command_line.h"
#include "support/windows_command_lines.h"

namespace {

TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  for (const CommandLineCase& c : CommandLineCases())
    EXPECT_EQ(c.arguments, host::SplitCommandLine(c.line)) << c.line;
}

}  // namespace
