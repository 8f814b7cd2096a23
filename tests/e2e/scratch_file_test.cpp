// SPDX-License-Identifier: MIT
// The scratch file upgrade.tmp, by the real binary, where a case folder
// cannot hold it (the scratch-* case folders hold the rest): the option file
// as a hard link of it is refused and never emptied, a symbolic link at its
// name is refused with its target kept, a named pipe there is refused at
// once, a read-only one stops the run with nothing changed, each refused
// one is told as what it is on standard error, a leftover
// someone opened before the run reaches nothing of it, and a hard link raced
// in at its name is never written. What needs Linux users and modes of its
// own is held by scratch_file_linux_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"
#include "support/case_folder.h"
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

// A leftover at the scratch name that the run will not remove, in either
// layout: standard error says what it is, whose upgrade it stops, and that
// nothing of it changed.
TEST_F(LinuxHost, ALeftoverItRefusesIsToldAsWhatItIs) {
  const std::string kStops =
      ", which the run leaves as it is; the upgrade of MY.CFG stops here, and nothing of it has "
      "changed\n";
  const struct {
    const char* what;
    void (*lay)(const fs::path& scratch);
  } kLeftovers[] = {
      {"a symbolic link", [](const fs::path& at) { fs::create_symlink("victim", at); }},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"a file with another name too",
       [](const fs::path& at) { fs::create_hard_link(at.parent_path() / "victim", at); }},
      {"a read-only file",
       [](const fs::path& at) {
         WriteBytes(at, "kept\r\n");
         fs::permissions(at, fs::perms::owner_read);
       }},
      {"not a plain file", [](const fs::path& at) { ASSERT_EQ(0, mkfifo(at.c_str(), 0644)); }},
  };
  // The legacy file here is short, which its first pass says before.
  const std::string kShort =
      "qm_upgrd: MY.CFG: no version header, so taken as a legacy file, but it has 2 lines where "
      "the legacy layout has 26; the missing lines are taken as empty\n";
  for (const auto& leftover : kLeftovers) {
    for (const std::string& input : {kSectioned, kLegacy}) {
      SCOPED_TRACE(leftover.what);
      const std::string before = input == kLegacy ? kShort : "";
      TempDir dir;
      WriteBytes(dir.path() / "MY.CFG", input);
      WriteBytes(dir.path() / "victim", "precious\r\n");
      leftover.lay(dir.path() / "upgrade.tmp");

      Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

      EXPECT_EQ(5, outcome.status);
      EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, kRuntimeError5.size()));
      EXPECT_EQ(before + "qm_upgrd: upgrade.tmp: " + leftover.what + kStops, outcome.err);
      EXPECT_EQ(input, ReadBytes(dir.path() / "MY.CFG"));
      EXPECT_EQ("precious\r\n", ReadBytes(dir.path() / "victim"));
      EXPECT_FALSE(fs::exists(dir.path() / "MY.OLD"));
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

// Someone who opened a leftover upgrade.tmp before the run neither reads
// the upgrade through it nor writes into the new file.
TEST_F(Security, ALeftoverOpenedBeforeTheRunReachesNothingOfIt) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  WriteBytes(dir.path() / "upgrade.tmp", "");
  int spy = open((dir.path() / "upgrade.tmp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_LE(0, spy);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());
  const std::string evil = "Tool ~E~vil=/bin/sh -c id>\r\n";
  ASSERT_EQ(ssize_t(evil.size()), write(spy, evil.data(), evil.size()));
  char seen[4096];
  ssize_t got = pread(spy, seen, sizeof seen, 0);
  close(spy);

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(evil, std::string(seen, got > 0 ? std::size_t(got) : 0));
  EXPECT_EQ(case_folder::OutFile(case_folder::Named("drv-name-default-ext"), "MY.CFG"),
            ReadBytes(dir.path() / "MY.CFG"));
}

// A racing process of the folder's owner swaps a hard link to another
// user's file in at the scratch file's name, over and over, while root
// upgrades the owner's file: that file is never written nor given away.
TEST_F(TwoUsers, AHardLinkRacedInAtTheScratchNameIsNeverWritten) {
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));  // the racer reaches the folders
  const fs::path home = dir.path() / "home", victims = dir.path() / "victims";
  fs::create_directory(home);
  fs::create_directory(victims);
  WriteBytes(victims / "PRIVATE", "theirs\r\n");
  Give(victims / "PRIVATE", other_, 0666);
  Give(victims, other_, 0755);
  Give(home, owner_, 0755);
  pid_t racer = fork();
  ASSERT_NE(-1, racer);
  if (racer == 0) {
    if (setgid(owner_.gid) != 0 || setuid(owner_.uid) != 0) _exit(1);
    const std::string plain = (home / "plain").string(), linked = (home / "linked").string();
    const std::string scratch = (home / "upgrade.tmp").string();
    const std::string victim = (victims / "PRIVATE").string();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0) close(fd);
      rename(plain.c_str(), scratch.c_str());
      if (link(victim.c_str(), linked.c_str()) == 0) rename(linked.c_str(), scratch.c_str());
    }
    _exit(0);
  }
  for (int run = 0; run < 300 && !HasFailure(); ++run) {
    // Names only: a link raced in must not be written through by the test.
    for (const char* name : {"MY.CFG", "MY.OLD"}) fs::remove(home / name);
    WriteBytes(home / "MY.CFG", kSectioned);
    Give(home / "MY.CFG", owner_, 0644);
    Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir.path());
    // The run either upgrades the file or stops with access denied.
    if (outcome.status == 0) {
      EXPECT_EQ(case_folder::OutFile(case_folder::Named("drv-name-default-ext"), "MY.CFG"),
                ReadBytes(home / "MY.CFG"));
    } else {
      EXPECT_EQ(5, outcome.status) << outcome.out;
    }
    EXPECT_EQ("theirs\r\n", ReadBytes(victims / "PRIVATE"));
    struct stat st;
    ASSERT_EQ(0, stat((victims / "PRIVATE").c_str(), &st));
    EXPECT_EQ(other_.uid, st.st_uid);
    EXPECT_EQ(0666u, st.st_mode & 07777);
  }
  kill(racer, SIGKILL);
  waitpid(racer, nullptr, 0);
}

// Whoever runs it, root too: the read-only file is neither emptied nor used.
TEST(RealFaults, AReadOnlyScratchFileStopsTheRunWithNothingChanged) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  WriteBytes(dir.path() / "upgrade.tmp", "kept\r\n");
  fs::permissions(dir.path() / "upgrade.tmp", fs::perms(0444));

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(kRuntimeError5, outcome.out.substr(0, 21));
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"MY.CFG", kSectioned}, {"upgrade.tmp", "kept\r\n"}}),
      Tree(dir.path()));
}

}  // namespace
}  // namespace e2e
