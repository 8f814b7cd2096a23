// SPDX-License-Identifier: MIT
// The run acts only on the file the user named, and only with its owner's
// rights: long names, folders others can write, links, leftovers and
// companion files that are no plain file, tried as a hostile user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/real_root.h"

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";

class Security : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestedHost() != "linux") GTEST_SKIP() << "Linux names, links and users";
  }
};

// A folder part longer than DOS allows: a cut would name the decoy beside
// it, in the parent folder.
TEST_F(Security, ALongNameIsKeptWholeNotCutIntoAnother) {
  TempDir dir;
  const std::string folder = "ZELTA/" + std::string(61, 'Q');  // 67 characters
  for (const std::string& deep : {folder + "R", folder + "RRRRRRRRRRRRRRRRRRRRRR"}) {
    SCOPED_TRACE(deep.size());
    fs::create_directories(dir.path() / deep);
    WriteBytes(dir.path() / deep / "MYSHELL.CFG", kSectioned);
    WriteBytes(dir.path() / (folder + "MYSHELL.CFG"), "decoy\r\n");  // what a cut at 67 names

    Outcome outcome = RunBinary(QM_BINARY, {deep + "/MYSHELL"}, dir.path());

    EXPECT_EQ(0, outcome.status) << outcome.out;
    EXPECT_EQ("decoy\r\n", ReadBytes(dir.path() / (folder + "MYSHELL.CFG")));
    EXPECT_EQ(kSectioned, ReadBytes(dir.path() / deep / "MYSHELL.OLD"));
    EXPECT_EQ(case_folder::OutFile(case_folder::Named("drv-name-default-ext"), "MY.CFG"),
              ReadBytes(dir.path() / deep / "MYSHELL.CFG"));
    fs::remove_all(dir.path() / "ZELTA");
  }
}

// Past the system's own limit: its error, path not found, and nothing made.
TEST_F(Security, ANamePastTheSystemsLimitFailsWithNothingMade) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  std::string name;
  while (name.size() < PATH_MAX) name += "./";
  Outcome outcome = RunBinary(QM_BINARY, {name + "MY"}, dir.path());
  EXPECT_EQ(3, outcome.status);
  EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectioned}}), Tree(dir.path()));
}

// A named pipe and a link to a device as companion files count as missing
// ones: the run neither waits nor spins.
TEST_F(Security, CompanionFilesThatAreNoPlainFileAreLeftOut) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG",
             case_folder::InFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"));
  ASSERT_EQ(0, mkfifo((dir.path() / "MY.COL").c_str(), 0644));
  fs::create_symlink("/dev/zero", dir.path() / "MY.KEY");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(case_folder::Stdout(case_folder::Named("leg-v23-dvips")), outcome.out);
  EXPECT_EQ(case_folder::OutFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"),
            ReadBytes(dir.path() / "MY.CFG"));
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

// Users made for the tests and removed again, whatever their outcome; named
// after the process, as test processes run side by side.
class TwoUsers : public Security {
 protected:
  static std::string Name(int which) {
    return "qmtest" + std::to_string(which) + "u" + std::to_string(getpid());
  }
  static void SetUpTestSuite() {
    if (!testing_host::RunsAsRoot()) return;
    for (int which : {0, 1}) {
      std::string add = "useradd --no-create-home --system " + Name(which) + " >/dev/null 2>&1";
      if (std::system(add.c_str()) == 0) made_.push_back(Name(which));
    }
  }
  static void TearDownTestSuite() {
    for (const std::string& name : made_)
      if (std::system(("userdel " + name + " >/dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "could not remove the user %s\n", name.c_str());
    made_.clear();
  }
  void SetUp() override {
    Security::SetUp();
    if (IsSkipped()) return;
    if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "files of two other users need root";
    if (!Find(0, &owner_) || !Find(1, &other_)) GTEST_SKIP() << "no users could be made";
  }
  struct Ids {
    uid_t uid;
    gid_t gid;
  };
  static bool Find(int which, Ids* ids) {
    const passwd* entry = getpwnam(Name(which).c_str());
    if (entry != nullptr) *ids = {entry->pw_uid, entry->pw_gid};
    return entry != nullptr;
  }
  static void Give(const fs::path& path, const Ids& to, mode_t mode) {
    ASSERT_EQ(0, lchown(path.c_str(), to.uid, to.gid));
    if (!fs::is_symlink(path)) {
      ASSERT_EQ(0, chmod(path.c_str(), mode));
    }
  }
  static inline std::vector<std::string> made_;
  Ids owner_ = {}, other_ = {};
};

// Root upgrades a user's file in that user's folder: with the user's rights,
// so a key file linked to a file only root reads is a missing one, and the
// new file is the user's.
TEST_F(TwoUsers, RootWorksWithTheOwnersRightsInTheirFolder) {
  TempDir dir;
  TempDir rootOnly;
  WriteBytes(rootOnly.path() / "SECRET", "secret line\r\n");
  ASSERT_EQ(0, chmod((rootOnly.path() / "SECRET").c_str(), 0600));
  const fs::path folder = dir.path() / "home";
  fs::create_directory(folder);
  Give(folder, owner_, 0755);
  WriteBytes(folder / "MY.CFG", case_folder::InFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"));
  Give(folder / "MY.CFG", owner_, 0644);
  fs::create_symlink(rootOnly.path() / "SECRET", folder / "MY.KEY");
  Give(folder / "MY.KEY", owner_, 0);

  Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(case_folder::OutFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"),
            ReadBytes(folder / "MY.CFG"));
  struct stat st;
  ASSERT_EQ(0, stat((folder / "MY.CFG").c_str(), &st));
  EXPECT_EQ(owner_.uid, st.st_uid);
  EXPECT_EQ(owner_.gid, st.st_gid);
}

// The option file a link to another user's file, in a folder its owner
// cannot enter: the user may not read it, so root does not either.
TEST_F(TwoUsers, ALinkToAFileTheOwnerCannotReadIsNotFollowed) {
  TempDir dir;
  const fs::path theirs = dir.path() / "theirs", home = dir.path() / "home";
  fs::create_directory(theirs);
  fs::create_directory(home);
  WriteBytes(theirs / "MY.CFG", kSectioned);
  Give(theirs / "MY.CFG", other_, 0666);
  Give(theirs, other_, 0700);
  Give(home, owner_, 0755);
  fs::create_symlink(theirs / "MY.CFG", home / "MY.CFG");
  Give(home / "MY.CFG", owner_, 0);

  Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
  EXPECT_EQ((std::vector<fs::path>{home / "MY.CFG"}),
            std::vector<fs::path>(fs::directory_iterator(home), fs::directory_iterator()));
  EXPECT_EQ(kSectioned, ReadBytes(theirs / "MY.CFG"));
}

// Root's own file in a folder others can write is refused before anything
// is done; in a folder only root writes, it is upgraded as ever.
TEST_F(TwoUsers, RootsOwnFileWhereOthersCanWriteIsRefused) {
  for (mode_t mode : {mode_t(01777), mode_t(0775)}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), mode));
    WriteBytes(dir.path() / "MY.CFG", kSectioned);
    Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());
    EXPECT_EQ(5, outcome.status);
    EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
    EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectioned}}), Tree(dir.path()));
  }
  TempDir dir;
  Give(dir.path(), owner_, 0755);
  WriteBytes(dir.path() / "MY.CFG", kSectioned);
  EXPECT_EQ(5, RunBinary(QM_BINARY, {"MY"}, dir.path()).status);  // a user's folder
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

}  // namespace
}  // namespace e2e
