// SPDX-License-Identifier: MIT
// Runs whose set-up a case folder cannot hold: hard links, symbolic links,
// a named pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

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

// A named pipe at the scratch name: opening it for writing would wait for a
// reader that never comes. The run ends at once, and nothing is changed.
TEST(ScratchFile, ANamedPipeAtItsNameIsRefusedAtOnce) {
  for (const std::string& input : {kSectioned, kLegacy}) {
    TempDir dir;
    WriteBytes(dir.path() / "MY.CFG", input);
    ASSERT_EQ(0, mkfifo((dir.path() / "upgrade.tmp").c_str(), 0644));

    Started started = Start(QM_BINARY, {"MY"}, dir.path());
    siginfo_t info = {};
    for (int i = 0; i < 1000 && info.si_pid == 0; ++i) {
      waitid(P_PID, id_t(started.pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (info.si_pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (info.si_pid == 0) {
      kill(started.pid, SIGKILL);
      ADD_FAILURE() << "the run still waits after 10 seconds";
    }
    Outcome outcome = Finish(started);

    EXPECT_EQ(5, outcome.status);
    EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "upgrade.tmp"));
    EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", input}}), Tree(dir.path()));
  }
}

}  // namespace
}  // namespace e2e
