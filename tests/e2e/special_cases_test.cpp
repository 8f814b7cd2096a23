// SPDX-License-Identifier: MIT
// Runs whose set-up a case folder cannot hold: hard links, symbolic links.
#include <gtest/gtest.h>

#include "e2e/run_binary.h"
#include "support/param_label.h"

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
const std::string kLegacy = "C:\\ZELTA\r\n.;C:\\TEX\r\n";
const std::string kRuntimeError5 = "Runtime error 005 at ";

struct OptionFile {
  const char* label;
  std::string bytes;
  friend void PrintTo(const OptionFile& file, std::ostream* out) { *out << file.label; }
};

class ScratchIsTheOptionFile : public ::testing::TestWithParam<OptionFile> {};

// The option file is another name of upgrade.tmp: creating the scratch file
// must not empty it.
TEST_P(ScratchIsTheOptionFile, ThroughAHardLinkIsRefused) {
  const std::string& input = GetParam().bytes;
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);
  fs::create_hard_link(dir.path() / "MY.CFG", dir.path() / "upgrade.tmp");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
  std::map<std::string, std::string> expected = {{"MY.CFG", input}, {"upgrade.tmp", input}};
  EXPECT_EQ(expected, Tree(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, ScratchIsTheOptionFile,
                         ::testing::Values(OptionFile{"sectioned", kSectioned},
                                           OptionFile{"legacy", kLegacy}),
                         testing_host::ByLabel());

// A link at the scratch name to a file the run does not read (a companion
// file, a kept NAME.OLD): a symbolic link is never followed, and a hard link
// is never emptied, which would empty that file too.
TEST(ScratchFile, ALinkAtItsNameIsRefusedAndItsTargetKept) {
  struct Link {
    bool symbolic;
    std::string scratch;  // what the tree shows under upgrade.tmp
  };
  for (const Link& link : {Link{true, "-> victim"}, Link{false, "precious\r\n"}}) {
    for (const std::string& input : {kSectioned, kLegacy}) {
      TempDir dir;
      WriteBytes(dir.path() / "MY.CFG", input);
      WriteBytes(dir.path() / "victim", "precious\r\n");
      if (link.symbolic)
        fs::create_symlink("victim", dir.path() / "upgrade.tmp");
      else
        fs::create_hard_link(dir.path() / "victim", dir.path() / "upgrade.tmp");

      Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

      SCOPED_TRACE(link.symbolic ? "symbolic link" : "hard link");
      EXPECT_EQ(5, outcome.status);
      EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
      std::map<std::string, std::string> expected = {
          {"MY.CFG", input}, {"victim", "precious\r\n"}, {"upgrade.tmp", link.scratch}};
      EXPECT_EQ(expected, Tree(dir.path()));
    }
  }
}

}  // namespace
}  // namespace e2e
