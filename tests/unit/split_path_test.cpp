// SPDX-License-Identifier: MIT
#include "state/split_path.h"

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "support/param_label.h"

// Checks how a path is cut into folder, name and extension, and how the first argument is taken
// from a command tail. A table drives SplitPath, whose results land in strings of fixed capacity,
// so the cases cover both where it splits and what is cut off. SplitTypedName and FirstArgument
// have tests of their own below.
struct SplitCase {
  const char* label;
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
  friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.label; }
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsAtTheLastSeparatorAndTheFirstDot) {
  DosDirString dir;  // the capacity of a DOS path read from an option file
  NameString name;
  ExtString ext;
  SplitPath(GetParam().path, dir, name, ext);
  EXPECT_EQ(GetParam().dir, dir.view());
  EXPECT_EQ(GetParam().name, name.view());
  EXPECT_EQ(GetParam().ext, ext.view());
}

// A backslash or a colon ends the folder here, but a forward slash does not, so "C:/X/MY" gives
// the name "/X/MY". The name holds 8 characters and the extension 4 with its dot, which turns
// ".CONF" into ".CON". The long folder is cut to 67 characters: "C:\" and 64 digits.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitPathTest,
    ::testing::Values(
        SplitCase{"name_only", "MY", "", "MY", ""}, SplitCase{"trailing_dot", "MY.", "", "MY", "."},
        SplitCase{"long_extension", "MY.CONF", "", "MY", ".CON"},
        SplitCase{"two_extensions", "MY.CFG.BAK", "", "MY", ".CFG"},
        SplitCase{"long_name", "LONGNAME12.CFG", "", "LONGNAME", ".CFG"},
        SplitCase{"dotted_folder", "C:\\A.B\\MY", "C:\\A.B\\", "MY", ""},
        SplitCase{"drive_without_folder", "C:MY", "C:", "MY", ""},
        SplitCase{"forward_slashes", "C:/X/MY", "C:", "/X/MY", ""},
        SplitCase{"folder_name_extension", "C:\\DRV\\DVIHP.EXE", "C:\\DRV\\", "DVIHP", ".EXE"},
        SplitCase{"empty", "", "", "", ""}, SplitCase{"root_only", "\\", "\\", "", ""},
        // A long directory is cut without shifting characters into the name.
        SplitCase{"long_folder",
                  "C:\\0123456789012345678901234567890123456789012345678901234567890123456789\\N.E",
                  "C:\\0123456789012345678901234567890123456789012345678901234567890123", "N",
                  ".E"}),
    testing_host::ByLabel());

// The second call reuses the strings of the first, so its shorter folder also shows that nothing
// of "C:/X\SHELL/" is left behind.
TEST(SplitTypedName, SplitsAtASlashTooAndKeepsIt) {
  DirString dir;
  NameString name;
  ExtString ext;
  SplitTypedName("C:/X\\SHELL/MYSHELL.CFG", dir, name, ext);
  EXPECT_EQ("C:/X\\SHELL/", dir.view());
  EXPECT_EQ("MYSHELL", name.view());
  EXPECT_EQ(".CFG", ext.view());
  SplitTypedName("shell/VERYLONGNAME", dir, name, ext);
  EXPECT_EQ("shell/", dir.view());
  EXPECT_EQ("VERYLONG", name.view());  // only the last part is cut to 8
}

TEST(FirstArgument, IsTheFirstRunOfBytesAboveBlank) {
  EXPECT_EQ("", FirstArgument(""));
  EXPECT_EQ("", FirstArgument(" \t \x01"));
  EXPECT_EQ("A", FirstArgument("A B"));
  EXPECT_EQ("\"A", FirstArgument(" \"A B\""));  // quotes mean nothing
  // Bytes have to be compared as unsigned: as a signed char 0xE4 is negative and would pass for a
  // separator.
  EXPECT_EQ("\xE4x", FirstArgument("\t\xE4x\ny"));
  EXPECT_EQ("!", FirstArgument(" ! x"));  // 0x21, the first byte that is no separator
  EXPECT_EQ("!0MY", FirstArgument("\x20!0MY"));
  EXPECT_EQ("0MY", FirstArgument("0MY"));
}
