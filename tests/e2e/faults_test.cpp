// SPDX-License-Identifier: MIT
// Faults met by the real binary on real ground: a read-only file system, a
// folder without write permission and a full disk stop the run with the
// option file kept, an option file it may not read and a folder named like
// it are refused with access denied, an option file that fails to read ends
// the run with data error, and a keyboard break ends it at once with 255
// wherever it waits. The faults injected one system call at a time are held
// by faults_linux_test.cpp, and those in-process by unit/fault_injection_test.cpp
// and unit/power_cut_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"
#include "support/param_label.h"
#include "support/real_root.h"

namespace e2e {
namespace {

using ReadError = LinuxHost;

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
constexpr int kNobody = 65534;

bool IsRoot() {
  return testing_host::RunsAsRoot();
}

std::string RuntimeError(int error) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", error);
  return prefix;
}

// A small tmpfs on a folder, unmounted when the object goes.
class Tmpfs {
 public:
  Tmpfs(const fs::path& where, const char* size) : where_(where) {
    // Only root may write its root folder, as in any folder where root's
    // run keeps root's rights.
    std::string options = std::string("mode=0755,size=") + size;
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) umount(where_.c_str());
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST(RealFaults, AReadOnlyFileSystemStopsTheRunWithNothingChanged) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a read-only file system needs root";
  TempDir dir;
  Tmpfs tmpfs(dir.path(), "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  ASSERT_TRUE(tmpfs.MakeReadOnly());

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(150, outcome.status);
  EXPECT_EQ(RuntimeError(150), outcome.out.substr(0, 21));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectioned}}), Tree(dir.path()));
}

TEST(RealFaults, AFolderWithoutWritePermissionStopsTheRunWithNothingChanged) {
  if (testing_host::UnderFakeRoot()) GTEST_SKIP() << "fakeroot keeps its owner's files writable";
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  fs::permissions(dir.path(), fs::perms(0555));
  // Root may write anywhere: the run is made as an ordinary user then.
  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path(), IsRoot() ? kNobody : -1);

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(RuntimeError(5), outcome.out.substr(0, 21));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectioned}}), Tree(dir.path()));
}

TEST(RealFaults, AFullDiskStopsTheRunWithTheOptionFileKept) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  Tmpfs tmpfs(dir.path(), "64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
  const std::string legacy = case_folder::InFile(case_folder::Named("leg-v23-dvips"), "MY.CFG");
  WriteBytes(dir.path() / "MY.CFG", legacy);
  {
    // Fill what is left of the file system.
    std::ofstream filler(dir.path() / "FILLER", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  std::string filler = ReadBytes(dir.path() / "FILLER");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(101, outcome.status);
  EXPECT_NE(std::string::npos, outcome.out.find(RuntimeError(101))) << outcome.out;
  // The legacy file is still there, under its own name or, when the disk
  // filled up after it was kept, as MY.OLD.
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");  // what of it reached the disk is not fixed
  EXPECT_EQ(filler, tree["FILLER"]);
  tree.erase("FILLER");
  EXPECT_TRUE(tree == (std::map<std::string, std::string>{{"MY.CFG", legacy}}) ||
              tree == (std::map<std::string, std::string>{{"MY.OLD", legacy}}));
}

TEST(RealFaults, AnUnreadableOptionFileIsReportedWithAccessDenied) {
  if (testing_host::UnderFakeRoot()) GTEST_SKIP() << "fakeroot keeps its owner's files writable";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  fs::permissions(dir.path() / "MY.CFG", fs::perms::none);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path(), IsRoot() ? kNobody : -1);

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
  fs::permissions(dir.path() / "MY.CFG", fs::perms(0644));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectioned}}), Tree(dir.path()));
}

TEST(RealFaults, AFolderNamedLikeTheOptionFileIsReportedWithAccessDenied) {
  TempDir dir;
  fs::create_directory(dir.path() / "MY.CFG");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
  EXPECT_TRUE(Tree(dir.path()).empty());
}

// A run waits at the open of one file (the option file, or a companion file
// with the scratch file open and the legacy file kept as MY.OLD), and a
// keyboard break ends it there.
struct WaitingRun {
  const char* label;
  const char* caseFolder;
  const char* leased;                       // the file whose open waits
  std::map<std::string, std::string> left;  // what the break leaves, but upgrade.tmp
  friend void PrintTo(const WaitingRun& run, std::ostream* out) { *out << run.label; }
};

class KeyboardBreak : public ::testing::TestWithParam<WaitingRun> {};

TEST_P(KeyboardBreak, EndsTheRunAtOnceWithStatus255) {
  // Under wine the run does not wait at the lease the way a Linux open does.
  if (TestedHost() != "linux") GTEST_SKIP() << "a lease holds only a Linux run";
  const WaitingRun& run = GetParam();
  const fs::path cases = case_folder::Named(run.caseFolder);
  TempDir dir;
  case_folder::Lay(cases, dir.path());
  Lease lease(dir.path() / run.leased);
  if (!lease.held()) GTEST_SKIP() << "this file system gives no leases";
  Started started = Start(QM_BINARY, {"MY"}, dir.path());
  ASSERT_TRUE(lease.AwaitOpen()) << "the run never opened " << run.leased;
  // The break is pending when the open returns, before the run goes on.
  kill(started.pid, SIGINT);
  lease.Release();
  Outcome outcome = Finish(started);

  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("", outcome.out);
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");
  std::map<std::string, std::string> left;
  for (const auto& [name, from] : run.left) left[name] = case_folder::InFile(cases, from);
  EXPECT_EQ(left, tree);
}

INSTANTIATE_TEST_SUITE_P(
    BothLayouts, KeyboardBreak,
    ::testing::Values(
        WaitingRun{"sectioned", "v24-full-tex-install", "MY.CFG", {{"MY.CFG", "MY.CFG"}}},
        WaitingRun{"legacy",
                   "leg-v22-companions",
                   "MY.KEY",
                   {{"MY.OLD", "MY.CFG"}, {"MY.COL", "MY.COL"}, {"MY.KEY", "MY.KEY"}}}),
    testing_host::ByLabel());

// Reading the memory of a process at address 0 fails with an I/O error:
// the first read of the option file fails as on a bad disk.
TEST_F(ReadError, EndsTheRunWithDataError) {
  TempDir dir;
  fs::create_symlink("/proc/self/mem", dir.path() / "MY.CFG");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ("Runtime error 154 at ", outcome.out.substr(0, 21));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", "-> /proc/self/mem"}}),
            Tree(dir.path()));
}

}  // namespace
}  // namespace e2e
