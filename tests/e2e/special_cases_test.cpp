// Runs whose set-up a case folder cannot hold: hard links, symbolic links.
#include <gtest/gtest.h>

#include "e2e/run_binary.h"

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
const std::string kLegacy = "C:\\ZELTA\r\n.;C:\\TEX\r\n";
const std::string kRuntimeError5 = "Runtime error 005 at ";

class ScratchIsTheOptionFile : public ::testing::TestWithParam<std::string> {};

// The option file is another name of upgrade.tmp: creating the scratch file
// must not empty it.
TEST_P(ScratchIsTheOptionFile, ThroughAHardLinkIsRefused) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", GetParam());
  fs::create_hard_link(dir.path() / "MY.CFG", dir.path() / "upgrade.tmp");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
  std::map<std::string, std::string> expected = {{"MY.CFG", GetParam()},
                                                 {"upgrade.tmp", GetParam()}};
  EXPECT_EQ(expected, Tree(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, ScratchIsTheOptionFile,
                         ::testing::Values(kSectioned, kLegacy));

TEST(ScratchFile, ASymbolicLinkAtItsNameIsNeverFollowed) {
  for (const std::string& input : {kSectioned, kLegacy}) {
    TempDir dir;
    WriteBytes(dir.path() / "MY.CFG", input);
    WriteBytes(dir.path() / "victim", "precious\r\n");
    fs::create_symlink("victim", dir.path() / "upgrade.tmp");

    Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

    EXPECT_EQ(5, outcome.status);
    EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
    std::map<std::string, std::string> expected = {
        {"MY.CFG", input}, {"victim", "precious\r\n"}, {"upgrade.tmp", "-> victim"}};
    EXPECT_EQ(expected, Tree(dir.path()));
  }
}

// Another name of a file the run does not read (a companion file, a kept
// NAME.OLD): emptying the scratch file would empty that file too.
TEST(ScratchFile, AHardLinkAtItsNameIsRefused) {
  for (const std::string& input : {kSectioned, kLegacy}) {
    TempDir dir;
    WriteBytes(dir.path() / "MY.CFG", input);
    WriteBytes(dir.path() / "victim", "precious\r\n");
    fs::create_hard_link(dir.path() / "victim", dir.path() / "upgrade.tmp");

    Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

    EXPECT_EQ(5, outcome.status);
    EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
    std::map<std::string, std::string> expected = {
        {"MY.CFG", input}, {"victim", "precious\r\n"}, {"upgrade.tmp", "precious\r\n"}};
    EXPECT_EQ(expected, Tree(dir.path()));
  }
}

}  // namespace
}  // namespace e2e
