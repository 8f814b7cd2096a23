// SPDX-License-Identifier: MIT
// The real binary on realistic Linux ground: owners, groups and modes,
// ACLs, a file system without extended attributes, the root folder, closed
// standard input, low limits of descriptors and memory, special and foreign
// scratch files, and an option file whose line ends meet the read buffer's
// edge.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "e2e/linux_runs.h"
#include "support/file_size_limit.h"
#include "support/param_label.h"
#include "textio/text_file.h"

namespace e2e {
namespace {

constexpr const char* kSectioned = "v24-full-tex-install";
constexpr const char* kLegacy = "leg-v23-dvips";
constexpr const char* kLegacyWithCompanions = "leg-v22-companions";

bool HasCommand(const char* name) {
  return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct stat StatOf(const fs::path& path) {
  struct stat st = {};
  EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
  return st;
}

// A file system mounted on a folder, unmounted when the object goes.
class Mount {
 public:
  Mount(const fs::path& where, const char* type) : where_(where) {
    mounted_ = mount(type, where.c_str(), type, 0, nullptr) == 0;
  }
  ~Mount() {
    if (mounted_) umount(where_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// A successful run of a case: its files, its output, and the option file
// kept as MY.OLD.
void ExpectUpgraded(const std::string& folder, const Outcome& outcome, const fs::path& dir) {
  EXPECT_EQ(0, outcome.status) << outcome.out;
  const fs::path expected = case_folder::Named(folder);
  EXPECT_EQ(case_folder::Stdout(expected), outcome.out);
  EXPECT_EQ(case_folder::OutFile(expected, "MY.CFG"), ReadBytes(dir / "MY.CFG"));
  EXPECT_EQ(case_folder::InFile(expected, "MY.CFG"), ReadBytes(dir / "MY.OLD"));
  EXPECT_FALSE(fs::exists(dir / "upgrade.tmp"));
}

// ---------------------------------------------------------------------------
// Users and groups of their own, made for the tests that need them (as
// root) and removed at the end, whatever happened.

struct Account {
  uid_t uid;
  gid_t gid;
};

class WithUsers : public ::testing::Test {
 protected:
  static constexpr const char* kGroup = "qmtest_grp";
  static constexpr const char* kNames[] = {"qmtest_own", "qmtest_run", "qmtest_oth"};

  static void SetUpTestSuite() {
    if (!IsRoot()) return;
    TearDownTestSuite();  // what a stopped run of the tests left
    made_ = system((std::string("groupadd --system ") + kGroup + " 2>/dev/null").c_str()) == 0;
    for (const char* name : kNames)
      made_ = made_ && system((std::string("useradd --system --no-create-home --user-group "
                                           "--shell /usr/sbin/nologin -G ") +
                               kGroup + " " + name + " 2>/dev/null")
                                  .c_str()) == 0;
  }
  static void TearDownTestSuite() {
    if (!IsRoot()) return;
    for (const char* name : kNames)
      if (getpwnam(name) != nullptr)
        (void)!system((std::string("userdel ") + name + " 2>/dev/null").c_str());
    if (getgrnam(kGroup) != nullptr)
      (void)!system((std::string("groupdel ") + kGroup + " 2>/dev/null").c_str());
  }

  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "owners on this build's Linux binary";
    if (!IsRoot()) GTEST_SKIP() << "users of its own and files given to them need root";
    if (!made_ || getgrnam(kGroup) == nullptr) GTEST_SKIP() << "useradd or groupadd failed here";
    for (const char* name : kNames)
      if (getpwnam(name) == nullptr) GTEST_SKIP() << "useradd failed here";
    owner_ = Find(kNames[0]);
    runner_ = Find(kNames[1]);
    other_ = Find(kNames[2]);
    group_ = getgrnam(kGroup)->gr_gid;
  }

  static Account Find(const char* name) {
    const passwd* user = getpwnam(name);
    return {user->pw_uid, user->pw_gid};
  }

  // The binary run as `user` with the supplementary groups `groups` alone.
  static Outcome RunAs(const Account& user, const std::string& groups,
                       const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> wrapper = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.uid),
                                        "--regid=" + std::to_string(user.gid)};
    wrapper.push_back(groups.empty() ? "--clear-groups" : "--groups=" + groups);
    wrapper.push_back(QM_BINARY);
    return RunWrapped(wrapper, args, dir);
  }

  static void Give(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(0, lchown(path.c_str(), uid, gid)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
  }

  static inline bool made_ = false;
  Account owner_{}, runner_{}, other_{};
  gid_t group_ = 0;
};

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

// A third user's leftover upgrade.tmp, even one anyone may write, is not
// the running user's to empty or replace: refused with 5, nothing changed.
// Also where the file system has no ACLs, and when they may not write it.
TEST_F(WithUsers, AThirdUsersLeftoverIsRefusedWithNothingChanged) {
  for (const char* type : {"", "ramfs"}) {
    for (mode_t leftover : {mode_t(0666), mode_t(0644), mode_t(0600)}) {
      SCOPED_TRACE(std::string(*type ? type : "this file system") + ", leftover mode " +
                   std::to_string(leftover));
      TempDir dir;
      std::unique_ptr<Mount> mounted;
      if (*type) {
        mounted = std::make_unique<Mount>(dir.path(), type);
        if (!mounted->mounted()) GTEST_SKIP() << "this machine does not allow mounting " << type;
      }
      LayCase(kSectioned, dir.path());
      const fs::path cfg = dir.path() / "MY.CFG";
      const fs::path scratch = dir.path() / "upgrade.tmp";
      WriteBytes(scratch, "a third user's\r\n");
      Give(dir.path(), runner_.uid, runner_.gid, 0755);
      // The option file's mode the leftover's too, or not.
      Give(cfg, runner_.uid, runner_.gid, leftover == 0666 ? 0666 : 0644);
      Give(scratch, other_.uid, other_.gid, leftover);

      Outcome outcome = RunAs(runner_, "", {"MY"}, dir.path());

      EXPECT_EQ(5, outcome.status);
      EXPECT_EQ("Runtime error 005 at ", outcome.out.substr(0, 21));
      EXPECT_EQ((std::map<std::string, std::string>{
                    {"MY.CFG", case_folder::InFile(case_folder::Named(kSectioned), "MY.CFG")},
                    {"upgrade.tmp", "a third user's\r\n"}}),
                Tree(dir.path()));
      struct stat st = StatOf(scratch);
      EXPECT_EQ(other_.uid, st.st_uid);
      EXPECT_EQ(leftover, st.st_mode & 07777);
    }
  }
}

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

// ---------------------------------------------------------------------------
// The running user's own files.

class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "Linux files around this build's binary";
  }
};

// A leftover upgrade.tmp of the running user with an odd mode: the new
// option file has the old one's mode, not the leftover's.
TEST_F(OwnFiles, ALeftoverWithAnOddModeLeavesNoTraceInTheNewFile) {
  for (const char* folder : {kSectioned, kLegacy}) {
    for (mode_t leftover : {mode_t(0641), mode_t(0200), mode_t(06755), mode_t(0777)}) {
      SCOPED_TRACE(std::string(folder) + ", leftover mode " + std::to_string(leftover));
      TempDir dir;
      LayCase(folder, dir.path());
      ASSERT_EQ(0, chmod((dir.path() / "MY.CFG").c_str(), 0644));
      WriteBytes(dir.path() / "upgrade.tmp", std::string(5000, 'L') + "\r\n");
      ASSERT_EQ(0, chmod((dir.path() / "upgrade.tmp").c_str(), leftover));

      Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

      ExpectUpgraded(folder, outcome, dir.path());
      EXPECT_EQ(0644u, ModeOf(dir.path() / "MY.CFG")) << std::oct << ModeOf(dir.path() / "MY.CFG");
    }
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

// A named pipe at upgrade.tmp that someone reads: refused with 5, and
// nothing is written into it.
TEST_F(OwnFiles, AFifoWithAReaderAtTheScratchNameIsRefused) {
  for (const char* folder : {kSectioned, kLegacy}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    const fs::path fifo = dir.path() / "upgrade.tmp";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(-1, reader);

    Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

    char byte;
    EXPECT_GE(0, read(reader, &byte, 1)) << "bytes were written into the pipe";
    close(reader);
    EXPECT_EQ(5, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("Runtime error 005 at ")) << outcome.out;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"MY.CFG", case_folder::InFile(case_folder::Named(folder), "MY.CFG")}}),
              Tree(dir.path()));
  }
}

// Messages show the name as it was given, an absolute one too, with "/"
// for "\".
TEST_F(OwnFiles, AnAbsoluteNameIsShownWhole) {
  for (const char* folder : {"drv-already-v25", "drv-not-cfg-empty", kLegacy}) {
    for (bool backslashes : {false, true}) {
      SCOPED_TRACE(std::string(folder) + (backslashes ? ", typed with \\" : ""));
      TempDir dir;
      const std::string shown = (dir.path() / "MY").string();
      if (shown.size() > 70) GTEST_SKIP() << "the temporary folder's name is too long";
      std::string typed = shown;
      if (backslashes)
        for (char& c : typed)
          if (c == '/') c = '\\';
      LayCase(folder, dir.path());

      Outcome outcome = RunBinary(QM_BINARY, {typed}, dir.path());

      std::string expected = case_folder::Stdout(case_folder::Named(folder));
      expected.insert(0, dir.path().string() + "/");
      EXPECT_EQ(expected, outcome.out);
      EXPECT_EQ(case_folder::Status(case_folder::Named(folder)), outcome.status);
    }
  }
}

// ---------------------------------------------------------------------------
// Descriptors and memory.

// Standard input closed when the tool starts: the option file may get
// descriptor 0. The upgrade is as usual, and an option file named like the
// scratch file is still known as it, refused with 5 and never emptied.
TEST_F(OwnFiles, ClosedStandardInputChangesNothing) {
  for (const char* folder : {kSectioned, kLegacyWithCompanions, "scratch-is-option-file-v24",
                             "scratch-is-option-file-v24-case", "scratch-is-option-file-legacy",
                             "scratch-is-option-file-legacy-case"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWrapped({"/bin/sh", "-c", "exec 0<&- && exec \"$0\" \"$@\"", QM_BINARY},
                                 CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// The binary started by `command` with no descriptor open but the standard
// ones: the test's own runner may leave some open to its children.
std::vector<std::string> WithStandardDescriptorsOnly(std::vector<std::string> command) {
  command.insert(command.begin(), {"/bin/bash", "-c",
                                   "for f in /proc/$$/fd/*; do n=${f##*/};"
                                   " if [ \"$n\" -gt 2 ]; then eval \"exec $n>&-\"; fi; done;"
                                   " exec \"$0\" \"$@\""});
  command.push_back(QM_BINARY);
  return command;
}

// A low limit of open files: enough for the standard ones, the folder, the
// two files open at once at most, and each file the host holds so that no
// other file can take its identity (the option file and every scratch file
// made), and no more. Every other handle of a folder is closed once used,
// so the run gets through.
TEST_F(OwnFiles, ALowLimitOfOpenFilesStillUpgrades) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary opens files of its own";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  struct Limited {
    const char* folder;
    const char* limit;
  };
  for (Limited run :
       {Limited{kSectioned, "--nofile=8"}, Limited{kLegacyWithCompanions, "--nofile=9"},
        Limited{"leg-old-exists", "--nofile=8"}}) {
    const char* folder = run.folder;
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWrapped(WithStandardDescriptorsOnly({"/usr/bin/prlimit", run.limit}),
                                 CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// Too few: the run stops with 4, too many open files, and loses nothing.
TEST_F(OwnFiles, TooManyOpenFilesGives4) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary opens files of its own";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  for (const char* folder : {kSectioned, kLegacyWithCompanions}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    // Room for the standard descriptors and one more, which the loader
    // needs to start the binary.
    Outcome outcome = RunWrapped(WithStandardDescriptorsOnly({"/usr/bin/prlimit", "--nofile=4"}),
                                 CaseArguments(folder), dir.path());
    EXPECT_EQ(4, outcome.status);
    EXPECT_TRUE(outcome.out == "Error opening configuration file.\r\n" ||
                outcome.out.find("Runtime error 004 at ") != std::string::npos)
        << outcome.out;
    std::map<std::string, std::string> tree = Tree(dir.path());
    tree.erase("upgrade.tmp");
    EXPECT_EQ(case_folder::In(case_folder::Named(folder)), tree);
  }
}

// A "[Formats]" section larger than the memory the process may have: the
// run ends with runtime error 203, and the option file is kept.
TEST_F(OwnFiles, FormatsLargerThanTheMemoryAllowedGive203) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary reserves more memory than any limit";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  std::string input = "[Quillmar V2.4]\r\n[Formats]\r\n";
  char line[64];
  for (int i = 0; i < 400000; ++i) {
    std::snprintf(line, sizeof line, "Format TeX ~v~ariant %06d=tex%05d.fmt\r\n", i, i % 100000);
    input += line;
  }
  input += "0\r\nD:\\TEX\\FORMATS\r\n";
  // The run is stopped by the harness's own bound on its files, if not by
  // the memory limit first: the files may grow to that.
  QM_SKIP_UNLESS_FILES_MAY_HOLD(testing_host::kReadBackBytes);
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome =
      RunWrapped({"/usr/bin/prlimit", "--as=16777216", QM_BINARY}, {"MY"}, dir.path());

  EXPECT_EQ(203, outcome.status);
  EXPECT_EQ("Runtime error 203 at ", outcome.out.substr(0, 21));
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");
  EXPECT_EQ(1u, tree.size());
  EXPECT_TRUE(tree["MY.CFG"] == input) << "the option file is changed";
}

// ---------------------------------------------------------------------------
// The root folder, as in a chroot.

TEST(RootFolder, AnOptionFileThereUpgradesWithoutAnErrorAtTheFolderSync) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "a chroot around this build's Linux binary";
  if (!IsRoot()) GTEST_SKIP() << "chroot needs root";
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary needs /proc, which the chroot lacks";
  TempDir root;
  QM_SKIP_UNLESS_FILES_MAY_HOLD(fs::file_size(QM_BINARY));
  fs::copy_file(QM_BINARY, root.path() / "qm_upgrd");
  // The libraries the binary loads, at their paths.
  std::unique_ptr<FILE, int (*)(FILE*)> ldd(popen(("ldd " + std::string(QM_BINARY)).c_str(), "r"),
                                            pclose);
  ASSERT_TRUE(ldd);
  char text[1024];
  while (fgets(text, sizeof text, ldd.get()) != nullptr) {
    std::string word;
    for (const char* p = text; *p; ++p) {
      if (*p == '/' && (p == text || p[-1] == ' ' || p[-1] == '\t')) {
        word = p;
        word = word.substr(0, word.find_first_of(" \n"));
        break;
      }
    }
    if (word.empty()) continue;
    QM_SKIP_UNLESS_FILES_MAY_HOLD(fs::file_size(word));
    fs::create_directories(root.path() / fs::path(word).relative_path().parent_path());
    fs::copy_file(word, root.path() / fs::path(word).relative_path(),
                  fs::copy_options::overwrite_existing);
  }
  for (const char* folder : {kSectioned, kLegacyWithCompanions}) {
    for (const char* name : {"MY", "/MY"}) {
      SCOPED_TRACE(std::string(folder) + ", named " + name);
      for (const char* file : {"MY.CFG", "MY.COL", "MY.KEY", "MY.OLD"})
        fs::remove(root.path() / file);
      LayCase(folder, root.path());

      Outcome outcome =
          RunWrapped({"/usr/sbin/chroot", root.path().string(), "/qm_upgrd"}, {name}, root.path());

      ExpectUpgraded(folder, outcome, root.path());
    }
  }
}

// ---------------------------------------------------------------------------
// An option file with a line whose CR LF ends at the read buffer's edge, or
// one byte before or after it (there the CR is the buffer's last byte).

class InputAtTheBufferEdge : public ::testing::TestWithParam<int> {};

TEST_P(InputAtTheBufferEdge, IsReadWhole) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "the Linux build's buffer size";
  const fs::path cases = case_folder::Named("v24-tools-to-eof");
  std::string input = case_folder::InFile(cases, "MY.CFG");
  std::string expected = case_folder::OutFile(cases, "MY.CFG");
  const std::size_t at = input.find("[Tools]\r\n") + 9;
  // Tool lines up to the edge, the last one's CR LF ending there.
  const std::size_t end = TextFile::kBufferSize + std::size_t(GetParam());
  std::vector<std::string> tools;
  std::size_t bytes = at;
  while (end - bytes > 0) {
    std::string line = "T" + std::to_string(tools.size()) + "=C:\\TOOLS\\";
    std::size_t room = end - bytes - 2;
    std::size_t length = room > 400 ? 200 : room > 200 ? room / 2 : room;
    while (line.size() < length) line += char('a' + line.size() % 26);
    tools.push_back(line);
    bytes += line.size() + 2;
  }
  ASSERT_EQ(end, bytes);
  std::string lines, written;
  for (const std::string& tool : tools) {
    lines += tool + "\r\n";
    written += "Tool " + tool + "\r\n";
  }
  input.insert(at, lines);
  expected.insert(expected.find("[Programs]\r\n") + 12, written);
  ASSERT_EQ("\r\n", input.substr(end - 2, 2));
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::max(input.size(), expected.size()));
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_TRUE(expected == ReadBytes(dir.path() / "MY.CFG")) << "the new file differs";
  EXPECT_TRUE(input == ReadBytes(dir.path() / "MY.OLD"));
}

INSTANTIATE_TEST_SUITE_P(Offsets, InputAtTheBufferEdge, ::testing::Values(-1, 0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == 0  ? std::string("at_edge")
                                  : param.param < 0 ? std::string("before_edge")
                                                    : std::string("across_edge");
                         });

}  // namespace
}  // namespace e2e
