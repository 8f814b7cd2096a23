// SPDX-License-Identifier: MIT
// Ownership and rights of the new file, in-process: the scratch file never
// grants more than the option file, from its first byte on, and ends with
// its permission bits, its owner and group where root may give them (and no
// error where it may not, in a user namespace too), its ACL rather than the
// folder's default one; a third user's leftover is refused; root's run takes
// the owner's rights and refuses rights that keep root's powers, another
// entry put at the name after the rights were taken, and a link below a
// folder others can write. On DOS, the new file takes the option file's
// attributes. The Linux host in a temporary folder (host_folder.h) and the
// DOS host over a DOS in memory (support/memory_dos.h).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "host/host.h"
#include "support/memory_dos.h"
#include "support/real_root.h"
#include "support/whole_runs.h"
#include "unit/host_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_host::DosWith;
using testing_host::kOption;
using testing_host::LinuxHostTest;
using testing_host::MemoryDos;
using testing_host::Mode;
using testing_host::RunDos;

// The scratch file never grants more than the option file, from its first
// byte on, yet its owner may write it until it is complete; then it has the
// option file's permission bits and no others.
TEST_F(LinuxHostTest, TheScratchFileTakesTheOptionFilesPermissions) {
  struct Case {
    mode_t option;   // of the option file
    mode_t writing;  // of the scratch file while it is written
    mode_t final;    // after the commit
  };
  const Case cases[] = {
      {0600, 0600, 0600}, {0640, 0640, 0640}, {0644, 0644, 0644}, {0664, 0664, 0664},
      {0400, 0600, 0400}, {0444, 0644, 0444}, {0604, 0604, 0604}, {06755, 0755, 0755},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(c.option) + (existing ? ", over an existing file" : ""));
      Put("MY.CFG", "settings");
      ASSERT_EQ(0, chmod("MY.CFG", c.option));
      if (existing) {
        Put("upgrade.tmp", "left behind");
        ASSERT_EQ(0, chmod("upgrade.tmp", 0666));
      }
      host::Handle like, h;
      ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));  // a run of its own
      ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
      ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
      EXPECT_EQ(c.writing, Mode("upgrade.tmp"));
      EXPECT_EQ("", Get("upgrade.tmp"));
      const unsigned char data[] = "new";
      ASSERT_EQ(0, host_.Write(h, data, 3));
      ASSERT_EQ(0, host_.Commit(h));
      EXPECT_EQ(c.final, Mode("upgrade.tmp"));
      EXPECT_EQ(0, host_.Close(h));
      EXPECT_EQ(0, host_.Close(like));
      EXPECT_EQ("new", Get("upgrade.tmp"));
      fs::remove("upgrade.tmp");
      ASSERT_EQ(0, chmod("MY.CFG", 0600));
    }
  }
}

// Root gives the scratch file the option file's owner and group; a user
// who may not keeps it as their own, and that is no error.
TEST_F(LinuxHostTest, TheScratchFileTakesTheOptionFilesOwnerWhereAllowed) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kNobody = 65534;
  Put("MY.CFG", "settings");
  if (chown("MY.CFG", kNobody, kNobody) != 0)
    GTEST_SKIP() << "this machine does not let root give a file to another user";
  ASSERT_EQ(0, chmod("MY.CFG", 0600));
  host::Handle like, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
  struct stat st;
  ASSERT_EQ(0, stat("upgrade.tmp", &st));
  EXPECT_EQ(kNobody, st.st_uid);
  EXPECT_EQ(kNobody, st.st_gid);
  EXPECT_EQ(0600u, st.st_mode & 07777);
  EXPECT_EQ(0, host_.Commit(h));
  EXPECT_EQ(0, host_.Close(h));
  fs::remove("upgrade.tmp");

  // The same as the user nobody, with an option file of root's that
  // everyone may write.
  ASSERT_EQ(0, chown("MY.CFG", 0, 0));
  ASSERT_EQ(0, chmod("MY.CFG", 0666));
  ASSERT_EQ(0, chmod(".", 0777));
  ASSERT_EQ(0, setegid(kNobody));
  ASSERT_EQ(0, seteuid(kNobody));
  int created = host_.Create("upgrade.tmp", like, &h);
  int committed = created == 0 ? host_.Commit(h) : -1;
  if (created == 0) host_.Close(h);
  ASSERT_EQ(0, seteuid(0));
  ASSERT_EQ(0, setegid(0));
  EXPECT_EQ(0, created);
  EXPECT_EQ(0, committed);
  ASSERT_EQ(0, stat("upgrade.tmp", &st));
  EXPECT_EQ(kNobody, st.st_uid);
  EXPECT_EQ(0666u, st.st_mode & 07777);
  EXPECT_EQ(0, host_.Close(like));
}

// A scratch file left by a third user, which a user may not give to the
// option file's owner nor make their own, is refused untouched, even when
// its permissions are those it would be given: it would stay the third
// user's, theirs to open to anyone.
TEST_F(LinuxHostTest, AThirdUsersLeftoverIsRefusedWhenNotRoot) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "files of two other users need root";
  constexpr uid_t kNobody = 65534, kOwner = 1001, kThird = 1002;
  Put("MY.CFG", "settings");
  Put("upgrade.tmp", "left behind");
  ASSERT_EQ(0, chown("MY.CFG", kOwner, kOwner));
  ASSERT_EQ(0, chmod("MY.CFG", 0666));
  ASSERT_EQ(0, chown("upgrade.tmp", kThird, kThird));
  ASSERT_EQ(0, chmod("upgrade.tmp", 0666));
  ASSERT_EQ(0, chmod(".", 0777));
  ASSERT_EQ(0, setegid(kNobody));
  ASSERT_EQ(0, seteuid(kNobody));
  host::Handle like = -1, h;
  int opened = host_.OpenRead("MY.CFG", kOption, &like);
  int created = opened == 0 ? host_.Create("upgrade.tmp", like, &h) : -1;
  if (created == 0) host_.Close(h);
  if (opened == 0) host_.Close(like);
  ASSERT_EQ(0, seteuid(0));
  ASSERT_EQ(0, setegid(0));
  ASSERT_EQ(0, opened);
  EXPECT_EQ(5, created);
  EXPECT_EQ("left behind", Get("upgrade.tmp"));
  struct stat st;
  ASSERT_EQ(0, stat("upgrade.tmp", &st));
  EXPECT_EQ(kThird, st.st_uid);
}

// A POSIX ACL as the kernel keeps it in an extended attribute: a version,
// then a tag, permissions and id for each entry, little-endian.
std::string Acl(std::initializer_list<std::array<unsigned, 3>> entries) {
  std::string bytes;
  auto put = [&](unsigned value, int size) {
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

// Whether `user`, in no group, may open `path` for reading.
bool ReadableBy(uid_t user, const char* path) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
    _exit(open(path, O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A file created in a folder with a default ACL has that ACL, which may name
// users the option file does not: the scratch file has the option file's
// ACL instead, or none, and grants no one more.
TEST_F(LinuxHostTest, TheScratchFileHasTheOptionFilesAclNotTheFolders) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "reading as other users needs root";
  constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  constexpr unsigned kAny = 0xFFFFFFFF, kFoldersUser = 1234, kOptionFilesUser = 1235;
  const std::string folders = Acl({{kUserObj, 6, kAny},
                                   {kUser, 6, kFoldersUser},
                                   {kGroupObj, 4, kAny},
                                   {kMask, 6, kAny},
                                   {kOther, 0, kAny}});
  if (setxattr(".", "system.posix_acl_default", folders.data(), folders.size(), 0) != 0)
    GTEST_SKIP() << "this file system has no ACLs";
  ASSERT_EQ(0, chmod(".", 0711));
  const std::string options = Acl({{kUserObj, 6, kAny},
                                   {kUser, 4, kOptionFilesUser},
                                   {kGroupObj, 4, kAny},
                                   {kMask, 4, kAny},
                                   {kOther, 0, kAny}});
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "an option file with an ACL of its own" : "an option file without one");
    Put("MY.CFG", "settings");  // which takes the folder's ACL
    ASSERT_EQ(0, removexattr("MY.CFG", "system.posix_acl_access"));
    ASSERT_EQ(0, chmod("MY.CFG", 0640));
    if (own) {
      ASSERT_EQ(0,
                setxattr("MY.CFG", "system.posix_acl_access", options.data(), options.size(), 0));
    }
    host::Handle like, h;
    ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));  // a run of its own
    ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
    ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
    EXPECT_FALSE(ReadableBy(kFoldersUser, "upgrade.tmp"));
    EXPECT_EQ(own, ReadableBy(kOptionFilesUser, "upgrade.tmp"));
    const unsigned char data[] = "new";
    ASSERT_EQ(0, host_.Write(h, data, 3));
    ASSERT_EQ(0, host_.Commit(h));
    EXPECT_EQ(0, host_.Close(h));
    EXPECT_EQ(0, host_.Close(like));
    EXPECT_FALSE(ReadableBy(kFoldersUser, "upgrade.tmp"));
    EXPECT_EQ(own, ReadableBy(kOptionFilesUser, "upgrade.tmp"));
    EXPECT_EQ(0640u, Mode("upgrade.tmp"));
    fs::remove("upgrade.tmp");
    fs::remove("MY.CFG");
  }
}

// In a user namespace, as root in a container is, an owner from outside it
// cannot be given to a file at all (EINVAL, not EPERM): that is no error
// either, and the scratch file stays the running user's.
TEST_F(LinuxHostTest, AnOwnerOutsideTheUserNamespaceIsNoError) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "an option file of another user's needs root";
  constexpr uid_t kOutside = 1234;  // not mapped into the namespace
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, chown("MY.CFG", kOutside, kOutside));
  ASSERT_EQ(0, chmod("MY.CFG", 0644));
  constexpr int kNoNamespace = 100;
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // Root, and root alone, mapped to itself, as `unshare -r` does.
    auto put = [](const char* path, const char* text) {
      int fd = open(path, O_WRONLY | O_CLOEXEC);
      bool done = fd >= 0 && write(fd, text, strlen(text)) == ssize_t(strlen(text));
      if (fd >= 0) close(fd);
      return done;
    };
    if (unshare(CLONE_NEWUSER) != 0 || !put("/proc/self/uid_map", "0 0 1") ||
        !put("/proc/self/setgroups", "deny") || !put("/proc/self/gid_map", "0 0 1"))
      _exit(kNoNamespace);
    host::Handle like, h;
    int error = host_.OpenRead("MY.CFG", kOption, &like);
    if (error == 0) error = host_.Create("upgrade.tmp", like, &h);
    if (error == 0) error = host_.Commit(h);
    _exit(error);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "this machine makes no user namespace";
  EXPECT_EQ(0, WEXITSTATUS(status));
  struct stat st;
  ASSERT_EQ(0, stat("upgrade.tmp", &st));
  EXPECT_EQ(0u, st.st_uid);
  EXPECT_EQ(0u, st.st_gid);
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

// Root's run in a folder others can write takes the rights of the option
// file's owner; another entry put at the name after that, even one of the
// same user's, is not read with them.
TEST_F(LinuxHostTest, AnotherEntryAtTheNameAfterTheRightsWereTakenIsRefused) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "taking another user's rights needs root";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this machine has no user nobody";
  fs::create_directory("shared");
  Put("shared/MY.CFG", "settings");
  Put("shared/OTHER", "another file");
  for (const char* path : {"shared", "shared/MY.CFG", "shared/OTHER"})
    ASSERT_EQ(0, chown(path, nobody->pw_uid, nobody->pw_gid));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    int error = host_.OpenFolder("shared/MY.CFG");
    // What a racing process of that user's does next.
    if (error == 0 &&
        (rename("shared/MY.CFG", "shared/MINE") != 0 || symlink("OTHER", "shared/MY.CFG") != 0))
      _exit(100);
    host::Handle h;
    if (error == 0) error = host_.OpenRead("shared/MY.CFG", kOption, &h);
    _exit(error);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(5, WEXITSTATUS(status));
}

// Root's process told to keep its capabilities across a change of user
// (as a service manager may set up) would act with root's powers under the
// owner's name: the run is refused instead.
TEST_F(LinuxHostTest, RightsThatKeepRootsPowersAreRefused) {
  if (!testing_host::RunsAsRoot()) GTEST_SKIP() << "taking another user's rights needs root";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this machine has no user nobody";
  fs::create_directory("shared");
  Put("shared/MY.CFG", "settings");
  for (const char* path : {"shared", "shared/MY.CFG"})
    ASSERT_EQ(0, chown(path, nobody->pw_uid, nobody->pw_gid));
  constexpr int kNoSecureBits = 100;
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0) _exit(kNoSecureBits);
    _exit(host_.OpenFolder("shared/MY.CFG"));
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoSecureBits) GTEST_SKIP() << "this machine sets no secure bits";
  EXPECT_EQ(5, WEXITSTATUS(status));
}

// Root's walk to its folder follows no link below a folder that others can
// write: path not found, and why.
TEST_F(LinuxHostTest, RootFollowsNoLinkBelowAFolderOthersCanWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "the walk without links is root's";
  Put("real/MY.CFG", "settings");
  fs::create_directory("share");
  fs::create_directory_symlink("../real", "share/LINK");
  ASSERT_EQ(0, chmod("share", 0777));
  EXPECT_EQ(3, host_.OpenFolder("share/LINK/MY.CFG"));
  EXPECT_EQ("a symbolic link in the path (LINK) in a folder others can write, not followed",
            host_.LastReason());
  ASSERT_EQ(0, chmod("share", 0755));
  EXPECT_EQ(0, host_.OpenFolder("share/LINK/MY.CFG"));
}

// The new option file takes the read-only, hidden and system attributes of
// the old one, plus archive, and none of a hidden and system scratch file
// left behind and reused; NAME.OLD keeps its own. The intermediate file of
// a legacy upgrade carries them too and is deleted all the same.
TEST(DosHostTest, TheNewFileTakesTheOptionFilesAttributes) {
  const unsigned kept[] = {0, host::kReadOnly, host::kHidden | host::kSystem,
                           host::kReadOnly | host::kHidden | host::kSystem};
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(30000)) {
    for (unsigned attributes : kept) {
      MemoryDos dos = DosWith(run);
      dos.files["C:\\SHELL\\MY.CFG"].attributes = attributes;
      dos.files["C:\\SHELL\\UPGRADE.TMP"] = {"left behind\r\n", host::kHidden | host::kSystem};
      std::string where = std::string(run.label) + ", attributes " + std::to_string(attributes);
      ASSERT_EQ(0, RunDos(dos)) << where << ": " << dos.out;
      EXPECT_EQ(attributes | host::kArchive, dos.files["C:\\SHELL\\MY.CFG"].attributes) << where;
      EXPECT_EQ(attributes, dos.files["C:\\SHELL\\MY.OLD"].attributes) << where;
      EXPECT_FALSE(dos.files.count("C:\\SHELL\\UPGRADE.TMP")) << where;
    }
  }
}

}  // namespace
