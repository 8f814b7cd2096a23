// SPDX-License-Identifier: MIT
// Real failures met by the real binary: read-only and full file systems,
// files it may not read, a folder for a file, a keyboard break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/run_binary.h"
#include "support/param_label.h"
#include "support/real_root.h"

namespace e2e {
namespace {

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

// Whoever runs it, root too: the read-only file is neither emptied nor used.
TEST(RealFaults, AReadOnlyScratchFileStopsTheRunWithNothingChanged) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  WriteBytes(dir.path() / "upgrade.tmp", "kept\r\n");
  fs::permissions(dir.path() / "upgrade.tmp", fs::perms(0444));

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(RuntimeError(5), outcome.out.substr(0, 21));
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"MY.CFG", kSectioned}, {"upgrade.tmp", "kept\r\n"}}),
      Tree(dir.path()));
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

// Holds a write lease on a file: another process's open of it waits until
// the lease is let go, so a run stops there for as long as a test needs.
class Lease {
 public:
  explicit Lease(const fs::path& path) {
    signal(SIGIO, SIG_IGN);  // the notice that an open waits
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    held_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~Lease() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }
  // Whether an open waits for it, within about 5 s.
  bool AwaitOpen() const {
    for (int i = 0; i < 500; ++i) {
      if (fcntl(fd_, F_GETLEASE) != F_WRLCK) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Release() { fcntl(fd_, F_SETLEASE, F_UNLCK); }

 private:
  int fd_ = -1;
  bool held_ = false;
};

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

// An install script run as root upgrades a user's private option file: the
// scratch file is the user's and private from its creation, and so is the
// new option file. The run waits at the open of the key file, with the
// scratch file open, where it can be looked at.
TEST(RealFaults, TheNewFileKeepsTheOptionFilesOwnerAndPermissions) {
  if (!IsRoot()) GTEST_SKIP() << "giving the option file to another user needs root";
  const fs::path cases = case_folder::Named("leg-v22-companions");
  TempDir dir;
  case_folder::Lay(cases, dir.path());
  const fs::path cfg = dir.path() / "MY.CFG";
  const fs::path scratch = dir.path() / "upgrade.tmp";
  ASSERT_EQ(0, chmod(cfg.c_str(), 0600));
  if (chown(cfg.c_str(), kNobody, kNobody) != 0)
    GTEST_SKIP() << "this machine does not let root give a file to another user";
  Lease lease(dir.path() / "MY.KEY");
  if (!lease.held()) GTEST_SKIP() << "this file system gives no leases";

  Started started = Start(QM_BINARY, {"MY"}, dir.path());
  struct stat written = {};
  ASSERT_TRUE(lease.AwaitOpen()) << "the run never opened MY.KEY";
  bool seen = stat(scratch.c_str(), &written) == 0;
  lease.Release();
  Outcome outcome = Finish(started);

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  ASSERT_TRUE(seen) << "no upgrade.tmp while the run waited";
  EXPECT_EQ(0600u, written.st_mode & 07777);
  EXPECT_EQ(uid_t(kNobody), written.st_uid);
  EXPECT_EQ(gid_t(kNobody), written.st_gid);
  struct stat result = {};
  ASSERT_EQ(0, stat(cfg.c_str(), &result));
  EXPECT_EQ(0600u, result.st_mode & 07777);
  EXPECT_EQ(uid_t(kNobody), result.st_uid);
  EXPECT_EQ(gid_t(kNobody), result.st_gid);
  EXPECT_EQ(case_folder::OutFile(cases, "MY.CFG"), ReadBytes(cfg));
  EXPECT_FALSE(fs::exists(scratch));
}

// A user upgrades another user's option file that they may read as anyone
// may, in a folder they may write: the new file is their own, so its owner
// bits are theirs, and they still read it, in the second step of a legacy
// upgrade too. Its group is theirs too, whose members may have had only
// what anyone had: its group bits grant no more than that.
TEST(RealFaults, AnotherUsersFileReadAsAnyoneMayIsUpgradedIntoOneTheUserReads) {
  if (!IsRoot()) GTEST_SKIP() << "an option file of another user's needs root";
  constexpr int kOwner = 1001;  // neither the running user nor in their groups
  struct Modes {
    mode_t option, result;
  };
  for (const Modes& modes : {Modes{0004, 0404}, Modes{0664, 0644}, Modes{0646, 0646}}) {
    for (const char* folder : {"leg-v23-dvips", "v24-full-tex-install"}) {
      SCOPED_TRACE(std::string(folder) + ", mode " + std::to_string(modes.option));
      const fs::path cases = case_folder::Named(folder);
      TempDir dir;
      fs::permissions(dir.path(), fs::perms(0777));
      const fs::path cfg = dir.path() / "MY.CFG";
      WriteBytes(cfg, case_folder::InFile(cases, "MY.CFG"));
      ASSERT_EQ(0, chown(cfg.c_str(), kOwner, kOwner));
      ASSERT_EQ(0, chmod(cfg.c_str(), modes.option));

      Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path(), kNobody);

      EXPECT_EQ(0, outcome.status);
      EXPECT_EQ(case_folder::Stdout(cases), outcome.out);
      struct stat result = {};
      ASSERT_EQ(0, stat(cfg.c_str(), &result));
      EXPECT_EQ(uid_t(kNobody), result.st_uid);
      EXPECT_EQ(gid_t(kNobody), result.st_gid);
      EXPECT_EQ(modes.result, result.st_mode & 07777);
      EXPECT_EQ(case_folder::OutFile(cases, "MY.CFG"), ReadBytes(cfg));
      EXPECT_EQ(case_folder::InFile(cases, "MY.CFG"), ReadBytes(dir.path() / "MY.OLD"));
      EXPECT_FALSE(fs::exists(dir.path() / "upgrade.tmp"));
    }
  }
}

}  // namespace
}  // namespace e2e
