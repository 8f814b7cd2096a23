// SPDX-License-Identifier: MIT
// Ownership and rights, by the real binary: the new file keeps the option
// file's owner and permissions, root works with the owner's rights in the
// owner's folder (a link to a file the owner cannot read is not followed,
// root's own file where others can write is refused), and another user's
// file that anyone may read is upgraded into one that user reads. What
// needs users and groups of its own, ACLs and other file systems is held by
// rights_linux_test.cpp, and what another user plants by
// planted_files_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"
#include "support/real_root.h"

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
constexpr int kNobody = 65534;

bool IsRoot() {
  return testing_host::RunsAsRoot();
}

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
