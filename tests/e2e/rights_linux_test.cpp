// SPDX-License-Identifier: MIT
// Ownership and rights on real Linux ground, with users and groups of the
// tests' own: the new file keeps the option file's owner, group and mode
// (as root, and as a user where the system lets them give it), the running
// user's mode whatever its bits, and a large ACL whole, on file systems with
// and without ACLs; root's run of a user's file takes that user's rights
// while it reads the companion files (not root's group, the owner's
// supplementary groups, an owner without a passwd entry), refuses the run
// when a step of becoming the owner fails, keeps no more than others had for
// a file of a foreign group, removes root's own leftover for a user's file,
// and upgrades in a folder the owner may write but not list, also under a
// low limit of open files. What another user plants is held by
// planted_files_test.cpp.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"
#include "support/param_label.h"

namespace e2e {
namespace {

const std::string kOpenError = "Error opening configuration file.\r\n";

// A user in a group of their own (their supplementary group), made for these
// tests and removed after them, and an ordinary user of no group of theirs.
class OwnersRights : public ::testing::Test {
 protected:
  static inline const char* const kGroup = RunAccount("rgrp");
  static inline const char* const kOwner = RunAccount("rown");
  static inline const char* const kOther = RunAccount("roth");

  static void SetUpTestSuite() {
    if (testing_host::WhyNoAccounts().empty())
      made_ = MakeAccounts(kGroup, {kOwner}, {kOther}, &why_);
  }
  static void TearDownTestSuite() {
    if (testing_host::WhyNoAccounts().empty()) RemoveAccounts(kGroup, {kOwner, kOther});
  }
  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "owners on this build's Linux binary";
    const std::string cannot = testing_host::WhyNoAccounts();
    if (!cannot.empty()) GTEST_SKIP() << "files given to users of its own: " << cannot;
    if (!made_) GTEST_FAIL() << why_;
    owner_ = getpwnam(kOwner)->pw_uid;
    ownerGroup_ = getpwnam(kOwner)->pw_gid;
    other_ = getpwnam(kOther)->pw_uid;
    otherGroup_ = getpwnam(kOther)->pw_gid;
    group_ = getgrnam(kGroup)->gr_gid;
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));  // the users reach the folders in it
  }

  static void Give(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(0, lchown(path.c_str(), uid, gid)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
  }
  // The case's files in the new folder dir_/home, all of them `uid`'s (with
  // the group `gid`) and the folder too, with the mode `mode`: root's run
  // there takes that user's rights.
  fs::path Home(const std::string& folder, uid_t uid, gid_t gid, mode_t mode = 0755) {
    const fs::path home = dir_.path() / "home";
    fs::create_directory(home);
    LayCase(folder, home);
    for (const auto& file : fs::directory_iterator(home)) Give(file.path(), uid, gid, 0644);
    Give(home, uid, gid, mode);
    return home;
  }

  static inline bool made_ = false;
  static inline std::string why_;
  TempDir dir_;
  uid_t owner_ = 0, other_ = 0;
  gid_t ownerGroup_ = 0, otherGroup_ = 0, group_ = 0;
};

// A key file that only root and root's group may read, beside an option
// file its owner alone reads: root, acting as the owner, no longer has that
// group, so the key file is not read into the owner's new file.
TEST_F(OwnersRights, RootsGroupIsNotKeptWhileActingAsTheOwner) {
  const fs::path home = Home(kLegacy, owner_, ownerGroup_);
  Give(home / "MY.CFG", owner_, ownerGroup_, 0600);
  WriteBytes(home / "MY.KEY", Expected("leg-key-twelve-lines", "in/MY.KEY"));
  Give(home / "MY.KEY", 0, 0, 0640);

  Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir_.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(home / "MY.CFG"));
  EXPECT_EQ(
      "qm_upgrd: home/MY.COL: not found; the default colours are used\n"
      "qm_upgrd: home/MY.KEY: permission denied, not read; the default key macros are used\n",
      outcome.err);
}

// The owner's supplementary groups are theirs while root acts as them: a key
// file of root's that the owner may read through one is read into a new
// file its owner alone reads.
TEST_F(OwnersRights, TheOwnersSupplementaryGroupsAreKept) {
  const fs::path home = Home("leg-key-twelve-lines", owner_, ownerGroup_);
  Give(home / "MY.CFG", owner_, ownerGroup_, 0600);
  Give(home / "MY.KEY", 0, group_, 0640);

  Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir_.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(Expected("leg-key-twelve-lines", "out/MY.CFG"), ReadBytes(home / "MY.CFG"));
  EXPECT_EQ(
      "qm_upgrd: home/MY.CFG: no version header, so taken as a legacy file, but it has 1 line "
      "where the legacy layout has 26; the missing lines are taken as empty\n"
      "qm_upgrd: home/MY.COL: not found; the default colours are used\n",
      outcome.err);
}

// An owner the system has no passwd entry for (a file of a removed user, or
// unpacked from elsewhere): their rights are the user number and the file's
// group alone, and the run upgrades as ever.
TEST_F(OwnersRights, AnOwnerWithoutAPasswdEntryIsStillTheOwner) {
  uid_t unknown = 54321;
  while (getpwuid(unknown) != nullptr || getgrgid(unknown) != nullptr) ++unknown;
  const fs::path home = Home(kSectioned, unknown, unknown);

  Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir_.path());

  EXPECT_EQ(0, outcome.status) << outcome.err;
  EXPECT_EQ(Expected(kSectioned, "out/MY.CFG"), ReadBytes(home / "MY.CFG"));
  struct stat st = StatOf(home / "MY.CFG");
  EXPECT_EQ(unknown, st.st_uid);
  EXPECT_EQ(unknown, st.st_gid);
}

// The owner may write and enter their folder but not list it: root, acting
// as the owner, upgrades there as the owner would.
TEST_F(OwnersRights, AFolderTheOwnerMayWriteButNotListStillUpgrades) {
  for (const char* folder : {kSectioned, "leg-v22-companions"}) {
    SCOPED_TRACE(folder);
    const fs::path home = Home(folder, owner_, ownerGroup_, 0300);

    Outcome outcome = RunBinary(QM_BINARY, {"home/MY"}, dir_.path());

    ASSERT_EQ(0, chmod(home.c_str(), 0755));
    ExpectCaseResult(folder, outcome, home);
    fs::remove_all(home);
  }
}

// A user's dry run ends as the real run would, in a folder they cannot
// write, in a sticky folder where the option file is another's, and in a
// plain folder anyone writes, where that file may be renamed: the same
// status and standard output, and nothing changed.
TEST_F(OwnersRights, TheDryRunEndsAsTheRealRunWhateverTheFoldersRights) {
  struct Place {
    const char* label;
    mode_t folder;
    bool others;  // the option file is the other user's
    int status;
  };
  const Place table[] = {{"not writable", 0755, false, 5},
                         {"sticky", 01777, true, 5},
                         {"plain, anyone writes", 0777, true, 0}};
  for (const Place& place : table) {
    SCOPED_TRACE(place.label);
    Outcome runs[2];
    for (bool dry : {true, false}) {
      const fs::path folder = dir_.path() / (dry ? "dry" : "real");
      fs::create_directory(folder);
      LayCase(kSectioned, folder);
      Give(folder / "MY.CFG", place.others ? other_ : owner_,
           place.others ? otherGroup_ : ownerGroup_, 0644);
      Give(folder, 0, 0, place.folder);
      std::vector<std::string> args = {folder.filename().string() + "/MY"};
      if (dry) args.insert(args.begin(), "-n");
      runs[dry] = RunBinary(QM_BINARY, args, dir_.path(), int(owner_));
      if (dry) {
        EXPECT_EQ(case_folder::In(case_folder::Named(kSectioned)), Tree(folder));
      }
      fs::remove_all(folder);
    }
    EXPECT_EQ(place.status, runs[false].status) << runs[false].err;
    EXPECT_EQ(runs[false].status, runs[true].status) << runs[true].err;
    EXPECT_EQ(runs[false].out, runs[true].out);
  }
}

// A step of becoming the owner that fails (the system may refuse any of
// them: a seccomp filter, a user namespace) leaves the process root, or
// half root: the run is refused before anything is read.
struct Refused {
  const char* label;
  const char* faults;
  friend void PrintTo(const Refused& c, std::ostream* out) { *out << c.faults; }
};

class FailedStepOfTheRights : public OwnersRights, public ::testing::WithParamInterface<Refused> {};

TEST_P(FailedStepOfTheRights, RefusesTheRun) {
  const fs::path home = Home(kSectioned, owner_, ownerGroup_);

  Outcome outcome = RunWithFaults(GetParam().faults, {"home/MY"}, dir_.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(kOpenError, outcome.out);
  EXPECT_EQ("qm_upgrd: home/MY.CFG: its owner's rights could not be taken alone\n", outcome.err);
  EXPECT_EQ(case_folder::In(case_folder::Named(kSectioned)), Tree(home));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedStepOfTheRights,
    ::testing::Values(Refused{"groups", "setgroups:1:EPERM"}, Refused{"group", "setresgid:1:EPERM"},
                      Refused{"user", "setresuid:1:EPERM"},
                      Refused{"capabilities", "capget:1:EPERM"},
                      // Not caught by the look at the capabilities.
                      Refused{"user_no_capabilities_left", "setresuid:1:EPERM,capget:*:none"}),
    testing_host::ByLabel());

// Whether others can write the folder is not known when its look fails:
// root's own file there is refused as in a folder others can write, not
// upgraded with root's rights.
TEST_F(OwnersRights, AFolderThatCannotBeLookedAtIsNotRootsAlone) {
  LayCase(kSectioned, dir_.path());
  // The rights' own look, the first at a folder once the walk closed the
  // one it went through.
  Outcome outcome = RunWithFaults("fstat:close+1:EIO:<dir>", {"MY"}, dir_.path());

  EXPECT_EQ(5, outcome.status);
  EXPECT_EQ(kOpenError, outcome.out);
  EXPECT_EQ(case_folder::In(case_folder::Named(kSectioned)), Tree(dir_.path()));
}

// Root upgrades a user's file in a folder only root writes, where root's own
// leftover upgrade.tmp lies: the leftover is root's to remove, and the new
// file is the user's.
TEST_F(OwnersRights, RootsOwnLeftoverIsRemovedForAUsersFile) {
  LayCase(kSectioned, dir_.path());
  Give(dir_.path() / "MY.CFG", owner_, ownerGroup_, 0644);
  WriteBytes(dir_.path() / "upgrade.tmp", "left behind\r\n");
  Give(dir_.path() / "upgrade.tmp", 0, 0, 0644);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir_.path());

  ExpectCaseResult(kSectioned, outcome, dir_.path());
  EXPECT_EQ(owner_, StatOf(dir_.path() / "MY.CFG").st_uid);
}

// A user's own file in a group they are not in: the new file cannot have
// that group, so it gets the user's, and the group bits no more than what
// anyone had.
TEST_F(OwnersRights, AFileOfAForeignGroupKeepsNoMoreThanOthersHad) {
  struct Mode {
    mode_t given, result;
  };
  for (Mode mode : {Mode{0755, 0755}, Mode{0775, 0755}, Mode{0664, 0644}, Mode{0640, 0600}}) {
    SCOPED_TRACE(std::to_string(mode.given));
    TempDir dir;
    LayCase(kSectioned, dir.path());
    Give(dir.path() / "MY.CFG", other_, group_, mode.given);
    Give(dir.path(), other_, otherGroup_, 0755);

    Outcome outcome =
        RunWrapped({"/usr/bin/setpriv", "--reuid=" + std::to_string(other_),
                    "--regid=" + std::to_string(otherGroup_), "--clear-groups", QM_BINARY},
                   {"MY"}, dir.path());

    ExpectCaseResult(kSectioned, outcome, dir.path());
    struct stat st = StatOf(dir.path() / "MY.CFG");
    EXPECT_EQ(other_, st.st_uid);
    EXPECT_EQ(otherGroup_, st.st_gid);
    EXPECT_EQ(mode.result, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
  }
}

// With the owner's rights the run holds no more descriptors than its own run
// would: the folder opened again with those rights replaces the first.
TEST_F(OwnersRights, ALowLimitOfOpenFilesStillUpgradesWithTheOwnersRights) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary opens files of its own";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  const fs::path home = Home(kSectioned, owner_, ownerGroup_);
  // No descriptor open but the standard ones, as the test's runner may
  // leave some to its children; the same limit as the user's own run.
  Outcome outcome = RunWrapped(WithStandardDescriptorsOnly({"/usr/bin/prlimit", "--nofile=8"}),
                               {"home/MY"}, dir_.path());
  ExpectCaseResult(kSectioned, outcome, home);
}

// Started with standard input closed and no /dev/null to put there, the run
// may get descriptor 0 for its folder (the one opened again with the owner's
// rights): it is let go by the end as any other.
TEST_F(OwnersRights, AFolderAtDescriptorZeroIsNotLeftOpen) {
  const fs::path home = Home(kSectioned, owner_, ownerGroup_);
  TempDir logs;
  const fs::path log = logs.path() / "log";
  // The shim writes it as the owner too, once the run is theirs.
  WriteBytes(log, "");
  ASSERT_EQ(0, chmod(logs.path().c_str(), 0755));
  ASSERT_EQ(0, chmod(log.c_str(), 0666));
  std::vector<std::string> wrapper = WithFaults("open:1:ENOENT:null", log.string());
  wrapper.insert(wrapper.begin(), {"/bin/sh", "-c", "exec 0<&- && exec \"$0\" \"$@\""});
  Outcome outcome = RunWrapped(wrapper, {"home/MY"}, dir_.path());

  ExpectCaseResult(kSectioned, outcome, home);
  EXPECT_EQ("open /dev/null\n", ReadBytes(log));
}

// Who owns the option file, with which mode, and who runs the tool.
struct Ownership {
  const char* label;
  char owner;  // 'r' root, 'o' the owner, 'u' the running user
  char group;  // 'r' root, 'g' the shared group, 'o' the owner's, 'u' the running user's
  mode_t mode;
  char runner;  // 'r' root, 'u' the running user, in the shared group
  mode_t result;
  friend void PrintTo(const Ownership& o, std::ostream* out) { *out << o.label; }
};

class OwnerGroupAndMode : public WithUsers, public ::testing::WithParamInterface<Ownership> {
 protected:
  uid_t Uid(char who) const { return who == 'r' ? 0 : who == 'o' ? owner_.uid : runner_.uid; }
  gid_t Gid(char who) const {
    return who == 'r' ? 0 : who == 'g' ? group_ : who == 'o' ? owner_.gid : runner_.gid;
  }
};

// The new option file has the old one's owner, group and mode: always as
// root, in a folder only root can write; as a user, where the system lets
// them give it (their own groups).
TEST_P(OwnerGroupAndMode, AreKeptByTheNewFile) {
  const Ownership& o = GetParam();
  for (const char* folder : {kSectioned, kLegacy}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    const fs::path cfg = dir.path() / "MY.CFG";
    Give(cfg, Uid(o.owner), Gid(o.group), o.mode);
    Outcome outcome;
    if (o.runner == 'r') {
      outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());
    } else {
      Give(dir.path(), runner_.uid, runner_.gid, 0755);
      outcome = RunAs(runner_, std::to_string(group_), CaseArguments(folder), dir.path());
    }

    ExpectUpgraded(folder, outcome, dir.path());
    struct stat st = StatOf(cfg);
    EXPECT_EQ(o.runner == 'r' ? Uid(o.owner) : runner_.uid, st.st_uid);
    EXPECT_EQ(Gid(o.group), st.st_gid);
    EXPECT_EQ(o.result, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnerGroupAndMode,
    ::testing::Values(
        Ownership{"root_upgrades_root_group_0640", 'r', 'g', 0640, 'r', 0640},
        Ownership{"root_upgrades_user_root_0640", 'o', 'r', 0640, 'r', 0640},
        Ownership{"root_upgrades_user_root_0604", 'o', 'r', 0604, 'r', 0604},
        Ownership{"root_upgrades_user_group_0600", 'o', 'g', 0600, 'r', 0600},
        Ownership{"root_upgrades_0775", 'r', 'r', 0775, 'r', 0775},
        Ownership{"root_upgrades_user_0775", 'o', 'o', 0775, 'r', 0775},
        Ownership{"user_upgrades_own_0775", 'u', 'u', 0775, 'u', 0775},
        Ownership{"user_upgrades_own_0641", 'u', 'u', 0641, 'u', 0641},
        Ownership{"user_upgrades_own_in_shared_group_0660", 'u', 'g', 0660, 'u', 0660},
        // Another's file, written through a supplementary group:
        // the group is given, the owner cannot be.
        Ownership{"group_member_upgrades_root_group_0664", 'r', 'g', 0664, 'u', 0664}),
    testing_host::ByLabel());

// The folder may be written and entered but not listed.
TEST_F(WithUsers, AFolderThatCannotBeReadStillUpgrades) {
  for (const char* folder : {kSectioned, kLegacyWithCompanions}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    for (const auto& file : fs::directory_iterator(dir.path()))
      Give(file.path(), runner_.uid, runner_.gid, 0644);
    Give(dir.path(), runner_.uid, runner_.gid, 0300);

    Outcome outcome = RunAs(runner_, "", CaseArguments(folder), dir.path());

    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// A file system without extended attributes, and so without ACLs: every
// case upgrades there as anywhere.
TEST_F(WithUsers, EveryCaseGivesItsResultOnAFileSystemWithoutAcls) {
  for (const fs::path& path : case_folder::All()) {
    const std::string folder = path.filename().string();
    if (case_folder::OnSomeHostsOnly(path)) continue;
    SCOPED_TRACE(folder);
    TempDir dir;
    Mount ramfs(dir.path(), "ramfs");
    if (!ramfs.mounted()) GTEST_SKIP() << "this machine does not allow mounting a ramfs";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0700));
    LayCase(folder, dir.path());
    ExpectCaseResult(folder, RunBinary(QM_BINARY, CaseArguments(folder), dir.path()), dir.path());
  }
}

// There, root gives the new file the option file's owner, group and mode too.
TEST_F(WithUsers, RootUpgradesAUsersFileOnAFileSystemWithoutAcls) {
  for (const char* folder : {kSectioned, kLegacyWithCompanions}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    Mount ramfs(dir.path(), "ramfs");
    if (!ramfs.mounted()) GTEST_SKIP() << "this machine does not allow mounting a ramfs";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0700));
    LayCase(folder, dir.path());
    Give(dir.path() / "MY.CFG", owner_.uid, group_, 0640);

    Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

    ExpectCaseResult(folder, outcome, dir.path());
    struct stat st = StatOf(dir.path() / "MY.CFG");
    EXPECT_EQ(owner_.uid, st.st_uid);
    EXPECT_EQ(group_, st.st_gid);
    EXPECT_EQ(0640u, st.st_mode & 07777);
  }
}

// The running user's own option file keeps its mode, whatever its bits.
TEST_F(OwnFiles, TheModeOfTheRunningUsersFileIsKept) {
  for (const char* folder : {kSectioned, kLegacy}) {
    for (mode_t mode : {mode_t(0775), mode_t(0755), mode_t(0641), mode_t(0600), mode_t(0666)}) {
      SCOPED_TRACE(std::string(folder) + ", mode " + std::to_string(mode));
      TempDir dir;
      LayCase(folder, dir.path());
      ASSERT_EQ(0, chmod((dir.path() / "MY.CFG").c_str(), mode));

      Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

      ExpectUpgraded(folder, outcome, dir.path());
      EXPECT_EQ(mode, ModeOf(dir.path() / "MY.CFG")) << std::oct << ModeOf(dir.path() / "MY.CFG");
    }
  }
}

// An option file with a large ACL (60 named users): the new file has the
// same one, exactly.
TEST_F(OwnFiles, ALargeAclIsGivenWhole) {
  if (!HasCommand("setfacl")) GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  for (const char* folder : {kSectioned, kLegacy}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    const fs::path cfg = dir.path() / "MY.CFG";
    std::string command = "setfacl -m ";
    for (int i = 0; i < 60; ++i) {
      if (i > 0) command += ',';
      command += "u:";
      command += std::to_string(40000 + i);
      command += ":r";
    }
    command += ' ';
    command += cfg.string();
    command += " 2>/dev/null";
    if (system(command.c_str()) != 0) GTEST_SKIP() << "this file system has no ACLs";
    std::string acl(65536, '\0');
    ssize_t size = getxattr(cfg.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    ASSERT_GT(size, 60 * 8);
    acl.resize(std::size_t(size));

    Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

    ExpectUpgraded(folder, outcome, dir.path());
    std::string given(65536, '\0');
    size = getxattr(cfg.c_str(), "system.posix_acl_access", given.data(), given.size());
    ASSERT_GE(size, 0) << "the new file has no ACL";
    given.resize(std::size_t(size));
    EXPECT_TRUE(acl == given) << "the new file's ACL differs";
  }
}

}  // namespace
}  // namespace e2e
