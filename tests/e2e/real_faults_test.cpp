// SPDX-License-Identifier: MIT
// Real failures met by the real binary: read-only and full file systems,
// files it may not read, a folder for a file, a keyboard break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
constexpr int kNobody = 65534;

bool IsRoot() {
  return geteuid() == 0;
}

std::string RuntimeError(int error) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", error);
  return prefix;
}

// Writes the bytes to the non-blocking pipe `fd` by the deadline; false when
// the pipe is still full then (nobody reads it).
bool WriteWithin(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready = {fd, POLLOUT, 0};
    poll(&ready, 1, int(left.count()));
  }
  return true;
}

// A small tmpfs on a folder, unmounted when the object goes.
class Tmpfs {
 public:
  Tmpfs(const fs::path& where, const char* size) : where_(where) {
    std::string options = std::string("size=") + size;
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
  const std::string legacy = e2e::ReadBytes(fs::path(QM_CASES) / "leg-v23-dvips/in/MY.CFG");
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

// The option file is a named pipe fed part of a file: the run waits for the
// rest, and a keyboard break ends it.
struct PartOfAFile {
  const char* label;
  std::string bytes;
  friend void PrintTo(const PartOfAFile& part, std::ostream* out) { *out << part.label; }
};

class KeyboardBreak : public ::testing::TestWithParam<PartOfAFile> {};

TEST_P(KeyboardBreak, EndsTheRunAtOnceWithStatus255AndNothingRenamed) {
  TempDir dir;
  const fs::path fifo = dir.path() / "MY.CFG";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  // Opened for reading too, so that the open does not wait for the run's
  // (a run that never opens it must not hang the test); the bytes wait in
  // the pipe, and the run waits for more while this end is open.
  int feed = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_NE(-1, feed);
  const std::string& bytes = GetParam().bytes;
  ASSERT_EQ(ssize_t(bytes.size()), write(feed, bytes.data(), bytes.size()));
  Started started = Start(QM_BINARY, {"MY"}, dir.path());
  {
    for (int i = 0; i < 50 && !fs::exists(dir.path() / "upgrade.tmp"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(started.pid, SIGINT);
    Outcome outcome = Finish(started);
    close(feed);

    EXPECT_EQ(255, outcome.status);
    EXPECT_EQ("", outcome.out);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(dir.path() / "MY.OLD"));
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");
  EXPECT_TRUE(tree.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, KeyboardBreak,
                         ::testing::Values(PartOfAFile{"sectioned",
                                                       "[Quillmar V2.4]\r\n[Mouse]\r\n"},
                                           PartOfAFile{"legacy", "C:\\ZELTA\r\n.;C:\\TEX\r\n"}),
                         testing_host::ByLabel());

// An install script run as root upgrades a user's private option file: the
// scratch file is the user's and private from its creation, and so is the
// new option file. The option file is a named pipe fed in two parts, so that
// the run waits with the scratch file open, where it can be looked at.
TEST(RealFaults, TheNewFileKeepsTheOptionFilesOwnerAndPermissions) {
  if (!IsRoot()) GTEST_SKIP() << "giving the option file to another user needs root";
  const fs::path cases = fs::path(QM_CASES) / "v24-full-tex-install";
  const std::string input = ReadBytes(cases / "in/MY.CFG");
  TempDir dir;
  const fs::path cfg = dir.path() / "MY.CFG";
  const fs::path scratch = dir.path() / "upgrade.tmp";
  ASSERT_EQ(0, mkfifo(cfg.c_str(), 0600));
  ASSERT_EQ(0, chmod(cfg.c_str(), 0600));
  if (chown(cfg.c_str(), kNobody, kNobody) != 0)
    GTEST_SKIP() << "this machine does not let root give a file to another user";

  Started started = Start(QM_BINARY, {"MY"}, dir.path());
  struct stat written = {};
  bool seen = false;
  {
    // Opened for reading too, so that neither the open nor a write waits for
    // the run's reader: a run that never opens the file fails the test
    // within its bounds instead of hanging it.
    int feed = open(cfg.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(-1, feed);
    // The header, which the run reads before it creates the scratch file and
    // opens the option file again; the whole file follows once it waits in
    // that second open's first read.
    EXPECT_TRUE(WriteWithin(feed, "[Quillmar V2.4]\r\n", started.deadline));
    for (int i = 0; i < 500 && !fs::exists(scratch); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    seen = stat(scratch.c_str(), &written) == 0;
    EXPECT_TRUE(WriteWithin(feed, input, started.deadline));
    close(feed);
  }
  Outcome outcome = Finish(started);

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  ASSERT_TRUE(seen) << "no upgrade.tmp while the run waited";
  EXPECT_EQ(0600u, written.st_mode & 07777);
  EXPECT_EQ(uid_t(kNobody), written.st_uid);
  EXPECT_EQ(gid_t(kNobody), written.st_gid);
  struct stat result = {};
  ASSERT_EQ(0, stat(cfg.c_str(), &result));
  EXPECT_TRUE(S_ISREG(result.st_mode));
  EXPECT_EQ(0600u, result.st_mode & 07777);
  EXPECT_EQ(uid_t(kNobody), result.st_uid);
  EXPECT_EQ(gid_t(kNobody), result.st_gid);
  EXPECT_EQ(ReadBytes(cases / "out/MY.CFG"), ReadBytes(cfg));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "MY.OLD"));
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
      const fs::path cases = fs::path(QM_CASES) / folder;
      TempDir dir;
      fs::permissions(dir.path(), fs::perms(0777));
      const fs::path cfg = dir.path() / "MY.CFG";
      WriteBytes(cfg, ReadBytes(cases / "in/MY.CFG"));
      ASSERT_EQ(0, chown(cfg.c_str(), kOwner, kOwner));
      ASSERT_EQ(0, chmod(cfg.c_str(), modes.option));

      Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path(), kNobody);

      EXPECT_EQ(0, outcome.status);
      const fs::path stdout_file = cases / "stdout";
      EXPECT_EQ(fs::exists(stdout_file) ? ReadBytes(stdout_file) : "", outcome.out);
      struct stat result = {};
      ASSERT_EQ(0, stat(cfg.c_str(), &result));
      EXPECT_EQ(uid_t(kNobody), result.st_uid);
      EXPECT_EQ(gid_t(kNobody), result.st_gid);
      EXPECT_EQ(modes.result, result.st_mode & 07777);
      EXPECT_EQ(ReadBytes(cases / "out/MY.CFG"), ReadBytes(cfg));
      EXPECT_EQ(ReadBytes(cases / "in/MY.CFG"), ReadBytes(dir.path() / "MY.OLD"));
      EXPECT_FALSE(fs::exists(dir.path() / "upgrade.tmp"));
    }
  }
}

}  // namespace
}  // namespace e2e
