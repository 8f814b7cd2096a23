// SPDX-License-Identifier: MIT
#include "state/split_path.h"

#include <gtest/gtest.h>

#include "driver/driver.h"

struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsAtTheLastSeparatorAndTheFirstDot) {
  DirString dir;
  NameString name;
  ExtString ext;
  SplitPath(GetParam().path, dir, name, ext);
  EXPECT_EQ(GetParam().dir, dir.view());
  EXPECT_EQ(GetParam().name, name.view());
  EXPECT_EQ(GetParam().ext, ext.view());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPathTest,
    ::testing::Values(
        SplitCase{"MY", "", "MY", ""}, SplitCase{"MY.", "", "MY", "."},
        SplitCase{"MY.CONF", "", "MY", ".CON"}, SplitCase{"MY.CFG.BAK", "", "MY", ".CFG"},
        SplitCase{"LONGNAME12.CFG", "", "LONGNAME", ".CFG"},
        SplitCase{"C:\\A.B\\MY", "C:\\A.B\\", "MY", ""}, SplitCase{"C:MY", "C:", "MY", ""},
        SplitCase{"C:/X/MY", "C:", "/X/MY", ""},
        SplitCase{"C:\\DRV\\DVIHP.EXE", "C:\\DRV\\", "DVIHP", ".EXE"}, SplitCase{"", "", "", ""},
        SplitCase{"\\", "\\", "", ""},
        // A long directory is cut without shifting characters into the name.
        SplitCase{"C:\\0123456789012345678901234567890123456789012345678901234567890123456789\\N.E",
                  "C:\\0123456789012345678901234567890123456789012345678901234567890123", "N",
                  ".E"}));

TEST(FirstArgument, IsTheFirstRunOfBytesAboveBlank) {
  EXPECT_EQ("", FirstArgument(""));
  EXPECT_EQ("", FirstArgument(" \t \x01"));
  EXPECT_EQ("A", FirstArgument("A B"));
  EXPECT_EQ("\"A", FirstArgument(" \"A B\""));  // quotes mean nothing
  EXPECT_EQ("\xE4x", FirstArgument("\t\xE4x\ny"));
}
