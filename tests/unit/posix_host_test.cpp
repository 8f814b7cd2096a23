// SPDX-License-Identifier: MIT
// The DOS platform on Linux: names, renames that never replace, and error
// numbers, in a temporary directory.
#include "host/linux/posix_host.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "host/linux/folder_names.h"
#include "host/linux/rename.h"
#include "host/linux/seam.h"
#include "support/file_size_limit.h"
#include "support/real_root.h"

namespace {

namespace fs = std::filesystem;

constexpr host::FileRole kOption = host::FileRole::kOptionFile;
constexpr host::FileRole kCompanion = host::FileRole::kCompanion;

class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm_host.XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_, old_;
  host::PosixHost host_;
};

TEST_F(PosixHostTest, NamesMatchCaseInsensitivelyExactFirst) {
  Put("Sub/my.cfg", "x");
  Put("Sub/Sub/x", "x");
  Put("Sub/MY.COL", "y");
  Put("Sub/My.Col", "z");
  EXPECT_EQ("Sub", host::posix::MatchFolderPath("SUB"));
  EXPECT_EQ("C:/X", host::posix::MatchFolderPath("C:/X"));  // nothing below a missing one
  EXPECT_EQ(".", host::posix::MatchFolderPath(""));
  EXPECT_EQ("Sub//Sub/", host::posix::MatchFolderPath("sub//SUB/"));
  int sub = open("Sub", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, sub);
  EXPECT_EQ("my.cfg", host::posix::MatchInFolder(sub, "MY.CFG"));
  EXPECT_EQ("MY.COL", host::posix::MatchInFolder(sub, "my.col"));  // first in byte order
  EXPECT_EQ("My.Col", host::posix::MatchInFolder(sub, "My.Col"));  // exact
  EXPECT_EQ("", host::posix::MatchInFolder(sub, "NEW.OLD"));
  close(sub);
}

// A new name beside the option file takes the spelling it was found under.
TEST_F(PosixHostTest, NewNamesTakeTheOptionFilesSpelling) {
  struct Case {
    const char *leaf, *typed, *found, *spelled;
  };
  const Case cases[] = {
      {"myshell.OLD", "myshell.CFG", "MYSHELL.CFG", "MYSHELL.OLD"},
      {"myshell.CFG", "myshell.CFG", "MYSHELL.CFG", "MYSHELL.CFG"},
      {"my.OLD", "my.cfg", "my.cfg", "my.old"},
      {"MY.OLD", "MY.", "MY.", "MY.OLD"},
      {"my.OLD", "my.CFG", "My.Cfg", "My.OLD"},
      {"upgrade.tmp", "my.CFG", "MY.CFG", "upgrade.tmp"},
      {"my.OLD", "my.CFG", "", "my.OLD"},  // no option file found
      // The letters at the ends of the alphabet, in both cases.
      {"my.OLD", "my.a", "my.a", "my.old"},
      {"my.OLD", "my.z", "my.z", "my.old"},
      {"my.OLD", "my.A", "my.A", "my.OLD"},
      {"my.OLD", "my.Z", "my.Z", "my.OLD"},
      {"my.OLD", "my.aZ", "my.aZ", "my.OLD"},
      {"my.OLD", "my.Az", "my.Az", "my.OLD"},
      {"my.ZAP", "my.cfg", "my.cfg", "my.zap"},
      {"za.OLD", "ZA.CFG", "za.cfg", "za.old"},
      {"AZ.OLD", "az.cfg", "AZ.CFG", "AZ.OLD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.spelled, host::posix::SpelledLike(c.leaf, c.typed, c.found)) << c.leaf;
}

// A name in the root folder, typed from another folder, is that folder's:
// not the working folder's file of the same name.
TEST_F(PosixHostTest, ANameInTheRootFolderIsNotTheWorkingFoldersFile) {
  for (const auto& [name, folder, leaf] : {std::array<const char*, 3>{"/MY.CFG", "/", "MY.CFG"},
                                           {"\\MY.CFG", "/", "MY.CFG"},
                                           {"a/b\\MY.CFG", "a/b", "MY.CFG"},
                                           {"MY.CFG", "", "MY.CFG"}}) {
    host::posix::HostName parts = host::posix::SplitName(name);
    EXPECT_EQ(folder, parts.folder) << name;
    EXPECT_EQ(leaf, parts.leaf) << name;
  }
  if (fs::exists("/MY.CFG") || fs::exists("/my.cfg")) GTEST_SKIP() << "the root folder has MY.CFG";
  Put("MY.CFG", "settings");
  host::Handle h;
  EXPECT_EQ(2, host_.OpenRead("/MY.CFG", kOption, &h));
}

TEST_F(PosixHostTest, CommandTailJoinsArgumentsAsTyped) {
  char prog[] = "qm_upgrd", a[] = "old/MY", b[] = "x y";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ("old/MY x y", host::CommandTail(3, argv));
  EXPECT_EQ("", host::CommandTail(1, argv));
}

TEST_F(PosixHostTest, RenameNeverReplacesAndMatchesTheTargetIgnoringCase) {
  Put("MY.CFG", "new");
  Put("my.old", "kept");
  EXPECT_EQ(5, host_.Rename("MY.CFG", "MY.OLD"));
  EXPECT_EQ("kept", Get("my.old"));
  EXPECT_EQ("new", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Rename("MY.CFG", "MY.BAK"));
  EXPECT_EQ("new", Get("MY.BAK"));
  EXPECT_EQ(2, host_.Rename("MY.CFG", "MY.X"));
  EXPECT_EQ(5, host_.Rename("MY.BAK", "NODIR\\MY.X"));  // not the run's folder
}

// The way a file system without a rename that never replaces is served.
TEST_F(PosixHostTest, TheLinkFallbackNeverReplacesEither) {
  Put("MY.CFG", "new");
  Put("MY.OLD", "kept");
  EXPECT_EQ(5, host::posix::RenameByLink(AT_FDCWD, "MY.CFG", "MY.OLD"));
  EXPECT_EQ("kept", Get("MY.OLD"));
  EXPECT_EQ("new", Get("MY.CFG"));

  EXPECT_EQ(0, host::posix::RenameByLink(AT_FDCWD, "MY.CFG", "MY.BAK"));
  EXPECT_FALSE(fs::exists("MY.CFG"));
  EXPECT_EQ("new", Get("MY.BAK"));
  EXPECT_EQ(1u, fs::hard_link_count("MY.BAK"));

  EXPECT_EQ(2, host::posix::RenameByLink(AT_FDCWD, "MY.CFG", "MY.X"));
  EXPECT_EQ(2, host::posix::RenameByLink(AT_FDCWD, "MY.BAK", "NODIR/MY.X"));
  EXPECT_EQ("new", Get("MY.BAK"));
}

// A folder cannot be linked (EPERM), as a file cannot be on a file system
// without hard links: the plain rename then moves it to a free name. A name
// that is taken, even by an empty folder that a plain rename would replace,
// is refused.
TEST_F(PosixHostTest, WhereLinksAreRefusedTheFallbackRenamesOnlyToAFreeName) {
  Put("FROM/inside", "x");
  fs::create_directory("TAKEN");
  EXPECT_EQ(5, host::posix::RenameByLink(AT_FDCWD, "FROM", "TAKEN"));
  EXPECT_EQ("x", Get("FROM/inside"));
  EXPECT_TRUE(fs::is_empty("TAKEN"));

  EXPECT_EQ(0, host::posix::RenameByLink(AT_FDCWD, "FROM", "MOVED"));
  EXPECT_FALSE(fs::exists("FROM"));
  EXPECT_EQ("x", Get("MOVED/inside"));
}

TEST_F(PosixHostTest, OpenFailuresGiveDosNumbers) {
  host::Handle h;
  EXPECT_EQ(3, host::PosixHost().OpenRead("NODIR\\NONE.CFG", kOption, &h));
  EXPECT_EQ(2, host_.OpenRead("NONE.CFG", kOption, &h));
  fs::create_directory("ADIR");
  EXPECT_EQ(5, host_.OpenRead("ADIR", kOption, &h));
  Put("F", "x");
  host::PosixHost other;
  EXPECT_EQ(3, other.OpenRead("F\\G", kOption, &h));
}

TEST_F(PosixHostTest, CreateRefusesLinksAndAFileBeingRead) {
  Put("LIKE", "model");
  host::Handle like;
  ASSERT_EQ(0, host_.OpenRead("LIKE", kOption, &like));
  Put("target", "safe");
  fs::create_symlink("target", "upgrade.tmp");
  host::Handle h;
  EXPECT_EQ(5, host_.Create("upgrade.tmp", like, &h));
  EXPECT_EQ("safe", Get("target"));

  // A hard link, whether its other name is being read or not.
  Put("MY.KEY", "keys");
  fs::create_hard_link("MY.KEY", "LINKED.TMP");
  EXPECT_EQ(5, host_.Create("linked.tmp", like, &h));
  EXPECT_EQ("keys", Get("MY.KEY"));

  // The file being read, under another case of its name.
  Put("MY.CFG", "settings");
  host::Handle reading;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kCompanion, &reading));
  EXPECT_EQ(5, host_.Create("my.cfg", like, &h));
  EXPECT_EQ("settings", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Close(reading));
  ASSERT_EQ(0, host_.Create("my.cfg", like, &h));  // no longer being read
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ("", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Close(like));
}

// Descriptor 0 is a descriptor like any other: a run whose standard input
// was closed after the start may get it for the folder, the option file or
// the new file, and uses it and lets it go as any other.
TEST_F(PosixHostTest, DescriptorZeroIsADescriptorLikeAnyOther) {
  int saved = fcntl(0, F_DUPFD_CLOEXEC, 10);
  ASSERT_LE(0, saved);
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    Put("MY.CFG", "settings");
    Put("upgrade.tmp", "left behind");
    {
      host::PosixHost host;
      host::Handle like = -1, h = -1;
      if (step == 0) close(0);
      ASSERT_EQ(0, host.OpenFolder("MY.CFG"));
      if (step == 1) close(0);
      ASSERT_EQ(0, host.OpenRead("MY.CFG", kOption, &like));
      if (step == 2) close(0);
      ASSERT_EQ(0, host.Create("upgrade.tmp", like, &h));
      const unsigned char data[] = "new";
      EXPECT_EQ(0, host.Write(h, data, 3));
      EXPECT_EQ(0, host.Commit(h));
      EXPECT_EQ(0, host.Close(h));
      unsigned char got[16];
      std::size_t n = 0;
      EXPECT_EQ(0, host.Read(like, got, sizeof got, &n));
      EXPECT_EQ("settings", std::string(reinterpret_cast<char*>(got), n));
      EXPECT_EQ(0, host.Close(like));
      EXPECT_EQ(0, host.Rename("MY.CFG", "MY.OLD"));
      EXPECT_EQ(0, host.Rename("upgrade.tmp", "MY.CFG"));
      EXPECT_EQ(0, host.CommitFolder("MY.CFG"));
    }
    // Every descriptor of the run is let go, 0 too.
    EXPECT_EQ(-1, fcntl(0, F_GETFD));
    ASSERT_EQ(0, dup2(saved, 0));
    EXPECT_EQ("new", Get("MY.CFG"));
    EXPECT_EQ("settings", Get("MY.OLD"));
    fs::remove("MY.OLD");
  }
  close(saved);
}

// The file the run holds under a name is let go when the name is gone and
// its place is taken again: a run that makes, renames and removes scratch
// files (the legacy upgrade's two passes) holds no more descriptors for it.
TEST_F(PosixHostTest, AFileTheRunRemovedIsLetGoWhenItsPlaceIsTaken) {
  auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle like, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  std::vector<long> counts;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
    ASSERT_EQ(0, host_.Close(h));
    ASSERT_EQ(0, host_.Rename("upgrade.tmp", "MY.NEW"));
    ASSERT_EQ(0, host_.Delete("MY.NEW"));
    counts.push_back(long(openDescriptors()));
  }
  EXPECT_EQ(std::vector<long>(3, counts[0]), counts);
  EXPECT_EQ(0, host_.Close(like));
}

// Opening a named pipe for writing waits for a reader, a device may act on
// an open: neither is opened, and the refusal comes at once.
TEST_F(PosixHostTest, CreateRefusesWhatIsNoPlainFileWithoutWaiting) {
  Put("MY.CFG", "settings");
  host::Handle like;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  struct Special {
    const char* label;
    bool (*make)(const char* path);
    bool (*is)(const fs::path& path);
  };
  const Special specials[] = {
      {"named pipe", [](const char* path) { return mkfifo(path, 0666) == 0; },
       [](const fs::path& path) { return fs::is_fifo(path); }},
      {"socket",
       [](const char* path) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
         bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       },
       [](const fs::path& path) { return fs::is_socket(path); }},
      {"folder", [](const char* path) { return mkdir(path, 0777) == 0; },
       [](const fs::path& path) { return fs::is_directory(path); }},
  };
  for (const Special& special : specials) {
    SCOPED_TRACE(special.label);
    ASSERT_TRUE(special.make("upgrade.tmp"));
    alarm(10);  // a create that waits ends the test instead
    host::Handle h;
    EXPECT_EQ(5, host_.Create("upgrade.tmp", like, &h));
    alarm(0);
    EXPECT_TRUE(special.is("upgrade.tmp"));
    fs::remove("upgrade.tmp");
  }
  EXPECT_EQ(0, host_.Close(like));
}

mode_t Mode(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

// The scratch file never grants more than the option file, from its first
// byte on, yet its owner may write it until it is complete; then it has the
// option file's permission bits and no others.
TEST_F(PosixHostTest, TheScratchFileTakesTheOptionFilesPermissions) {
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
TEST_F(PosixHostTest, TheScratchFileTakesTheOptionFilesOwnerWhereAllowed) {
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
TEST_F(PosixHostTest, AThirdUsersLeftoverIsRefusedWhenNotRoot) {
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
TEST_F(PosixHostTest, TheScratchFileHasTheOptionFilesAclNotTheFolders) {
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
TEST_F(PosixHostTest, AnOwnerOutsideTheUserNamespaceIsNoError) {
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

TEST_F(PosixHostTest, CommitFolderSyncsTheRunsFolder) {
  Put("sub/MY.CFG", "x");
  ASSERT_EQ(0, host_.OpenFolder("SUB\\MY.CFG"));
  EXPECT_EQ(0, host_.CommitFolder("SUB\\MY.CFG"));
  EXPECT_EQ(5, host_.CommitFolder("MY.CFG"));
  EXPECT_EQ(3, host::PosixHost().CommitFolder("NODIR\\MY.CFG"));
}

TEST_F(PosixHostTest, ShowNameTurnsBackslashesIntoSlashes) {
  char name[] = "sub\\MY.CFG";
  host_.ShowName(name, sizeof name - 1);
  EXPECT_STREQ("sub/MY.CFG", name);
}

// What a racing process can do between two steps of the run, done at the
// exact moment: each leaves the run's files and everyone else's as they were.
class RaceTest : public PosixHostTest {
 protected:
  void TearDown() override {
    host::posix::SetSeam(nullptr);
    PosixHostTest::TearDown();
  }
  // `swap` runs once, at the seam `point`.
  static void AtPoint(const char* point, void (*swap)()) {
    point_ = point;
    swap_ = swap;
    host::posix::SetSeam([](const char* at) {
      if (swap_ != nullptr && std::string(at) == point_) {
        auto once = swap_;
        swap_ = nullptr;
        once();
      }
    });
  }
  static inline std::string point_;
  static inline void (*swap_)() = nullptr;
};

// A hard link to another file put at the scratch file's name after the
// leftover was looked at (and is then removed as the leftover) or once it is
// gone (and the exclusive create refuses it): the other file is neither
// written nor given away.
TEST_F(RaceTest, AHardLinkPutAtTheScratchNameIsNeverWritten) {
  Put("MY.CFG", "settings");
  Put("VICTIM", "theirs");
  Put("upgrade.tmp", "left behind");
  for (auto [point, created] : {std::pair{"create:examined", 0}, std::pair{"create:removed", 5}}) {
    SCOPED_TRACE(point);
    AtPoint(point, [] {
      fs::remove("upgrade.tmp");
      fs::create_hard_link("VICTIM", "upgrade.tmp");
    });
    host::Handle like, h;
    ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
    ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
    EXPECT_EQ(created, host_.Create("upgrade.tmp", like, &h));
    if (created == 0) {
      EXPECT_EQ(0, host_.Close(h));
    }
    EXPECT_EQ(0, host_.Close(like));
    EXPECT_EQ("theirs", Get("VICTIM"));
    fs::remove("upgrade.tmp");
    Put("upgrade.tmp", "left behind");
  }
}

// The folder of the name swapped for another after it was opened: every
// later step is still made in the folder opened.
TEST_F(RaceTest, AFolderSwappedInThePathChangesNothingElsewhere) {
  Put("A/MY.CFG", "mine");
  Put("B/MY.CFG", "theirs");
  fs::create_directory_symlink("A", "LINK");
  host::Handle cfg, h;
  ASSERT_EQ(0, host_.OpenFolder("LINK\\MY.CFG"));
  ASSERT_EQ(0, host_.OpenRead("LINK\\MY.CFG", kOption, &cfg));
  fs::remove("LINK");
  fs::create_directory_symlink("B", "LINK");
  ASSERT_EQ(0, host_.Create("LINK\\upgrade.tmp", cfg, &h));
  ASSERT_EQ(0, host_.Close(cfg));
  ASSERT_EQ(0, host_.Rename("LINK\\MY.CFG", "LINK\\MY.OLD"));
  ASSERT_EQ(0, host_.Commit(h));
  ASSERT_EQ(0, host_.Close(h));
  ASSERT_EQ(0, host_.Rename("LINK\\upgrade.tmp", "LINK\\MY.CFG"));
  ASSERT_EQ(0, host_.CommitFolder("LINK\\MY.CFG"));
  EXPECT_EQ("mine", Get("A/MY.OLD"));
  EXPECT_TRUE(fs::exists("A/MY.CFG"));
  EXPECT_EQ("theirs", Get("B/MY.CFG"));
  EXPECT_FALSE(fs::exists("B/MY.OLD"));
  EXPECT_FALSE(fs::exists("B/upgrade.tmp"));
}

// The option file swapped for another between its two opens, or before its
// rename or removal: the run ends with access denied there.
TEST_F(RaceTest, AnotherFileAtTheOptionFilesNameIsRefused) {
  Put("MY.CFG", "settings");
  Put("SECRET", "private");
  host::Handle first, second, h;
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &first));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", first, &h));
  fs::rename("MY.CFG", "MINE");
  fs::rename("SECRET", "MY.CFG");
  EXPECT_EQ(5, host_.OpenRead("MY.CFG", kOption, &second));  // the keyed upgrade's reopen
  EXPECT_EQ(5, host_.Rename("MY.CFG", "MY.OLD"));
  EXPECT_EQ(5, host_.Delete("MY.CFG"));
  EXPECT_EQ("private", Get("MY.CFG"));
  EXPECT_FALSE(fs::exists("MY.OLD"));
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ(0, host_.Close(first));

  // The run's own scratch file, swapped before it takes its new name.
  ASSERT_EQ(0, host_.OpenFolder("MINE"));
  host::Handle mine;
  ASSERT_EQ(0, host_.OpenRead("MINE", kOption, &mine));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", mine, &h));
  ASSERT_EQ(0, host_.Close(h));
  Put("PLANTED", "planted");
  fs::rename("PLANTED", "upgrade.tmp");
  EXPECT_EQ(5, host_.Rename("upgrade.tmp", "NEW"));
  EXPECT_EQ("planted", Get("upgrade.tmp"));
  EXPECT_EQ(0, host_.Close(mine));
}

// A plain file under a lease (which its owner may take) makes the open
// that may not wait fail, and the run waits for the lease to go. A named
// pipe put at the name in that moment is never opened: that open would
// wait for a writer for ever. The lease let go, the plain file is read.
TEST_F(RaceTest, APipePutAtALeasedNameIsNeverWaitedOn) {
  Put("MY.CFG", "settings");
  Put("MY.KEY", "key");
  ASSERT_EQ(0, mkfifo("PIPE", 0644));
  static std::atomic<int> held{-1};
  static std::atomic<bool> atSeam{false};
  auto lease = [] {
    held = open("MY.KEY", O_RDONLY | O_CLOEXEC);
    return held >= 0 && fcntl(held, F_SETLEASE, F_WRLCK) == 0;
  };
  // The lease's break is signalled to its holder, this process.
  struct sigaction ignore = {}, was;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &was);
  if (!lease()) {
    sigaction(SIGIO, &was, nullptr);
    GTEST_SKIP() << "this machine gives no lease on a file";
  }
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle h = -1;

  // A writer that comes along ends an open that waits on the pipe.
  std::atomic<bool> done{false}, waitedOnPipe{false};
  std::thread writer([&] {
    for (int i = 0; i < 500 && !done; ++i) {
      int fd = atSeam ? open("MY.KEY", O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      if (fd >= 0) {
        waitedOnPipe = true;
        close(fd);
      }
      usleep(10000);
    }
  });
  AtPoint("read:would-wait", [] {
    fs::rename("PIPE", "MY.KEY");
    atSeam = true;
  });
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  done = true;
  writer.join();
  EXPECT_FALSE(waitedOnPipe);
  close(held);

  // Nothing put there: the lease is let go, and the same file is read.
  fs::remove("MY.KEY");
  Put("MY.KEY", "key");
  ASSERT_TRUE(lease());
  atSeam = false;
  AtPoint("read:would-wait", [] { atSeam = true; });
  std::thread holder([] {
    while (!atSeam) usleep(1000);
    usleep(50000);
    fcntl(held, F_SETLEASE, F_UNLCK);
  });
  ASSERT_EQ(0, host_.OpenRead("MY.KEY", kCompanion, &h));
  holder.join();
  unsigned char got[8] = {};
  std::size_t n = 0;
  EXPECT_EQ(0, host_.Read(h, got, sizeof got, &n));
  EXPECT_EQ("key", std::string(reinterpret_cast<char*>(got), n));
  EXPECT_EQ(0, host_.Close(h));
  close(held);
  sigaction(SIGIO, &was, nullptr);
}

// Root's run in a folder others can write takes the rights of the option
// file's owner; another entry put at the name after that, even one of the
// same user's, is not read with them.
TEST_F(PosixHostTest, AnotherEntryAtTheNameAfterTheRightsWereTakenIsRefused) {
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
TEST_F(PosixHostTest, RightsThatKeepRootsPowersAreRefused) {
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

// A descriptor of a leftover scratch file opened before the run reaches
// nothing of what the run writes.
TEST_F(PosixHostTest, ALeftoverOpenedBeforeTheRunSeesNothingOfIt) {
  Put("MY.CFG", "settings");
  Put("upgrade.tmp", "left behind");
  int spy = open("upgrade.tmp", O_RDWR | O_CLOEXEC);
  ASSERT_LE(0, spy);
  host::Handle like, h;
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
  const unsigned char data[] = "new";
  ASSERT_EQ(0, host_.Write(h, data, 3));
  ASSERT_EQ(4, write(spy, "EVIL", 4));
  ASSERT_EQ(0, host_.Commit(h));
  ASSERT_EQ(0, host_.Close(h));
  ASSERT_EQ(0, host_.Close(like));
  char seen[32] = {};
  EXPECT_EQ(ssize_t(11), pread(spy, seen, sizeof seen, 0));
  EXPECT_EQ("EVIL behind", std::string(seen));  // the leftover alone, removed
  close(spy);
  EXPECT_EQ("new", Get("upgrade.tmp"));
}

// Companion files are only ever plain files: a named pipe, a device and a
// folder are refused at once, as files that cannot be opened.
TEST_F(PosixHostTest, OnlyAPlainFileIsOpenedForReading) {
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, mkfifo("MY.COL", 0644));
  fs::create_symlink("/dev/zero", "MY.KEY");
  fs::create_directory("MY.DIR");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  alarm(10);  // an open that waits ends the test instead
  host::Handle h;
  EXPECT_EQ(5, host_.OpenRead("MY.COL", kCompanion, &h));
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  EXPECT_EQ(5, host_.OpenRead("MY.DIR", kCompanion, &h));
  alarm(0);
}

// A companion file larger than DOS can hold would be read for hours (a
// sparse one costs nothing to make): it counts as one that cannot be
// opened. One of the largest size DOS can hold is read.
TEST_F(PosixHostTest, ACompanionFileLargerThanDosCanHoldIsRefused) {
  // Sparse files, but the limit counts their size, not the blocks they use:
  // past it the truncate would kill the test with SIGXFSZ.
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::uintmax_t(1) << 40);
  Put("MY.CFG", "settings");
  Put("MY.KEY", "");
  Put("MY.COL", "");
  Put("MY.BIG", "");
  // Under a file-size limit the sizes are refused, and the test skipped.
  auto was = signal(SIGXFSZ, SIG_IGN);
  bool made = truncate("MY.KEY", off_t(1) << 40) == 0 &&
              truncate("MY.COL", off_t(0xFFFFFFFF)) == 0 && truncate("MY.BIG", off_t(1) << 32) == 0;
  signal(SIGXFSZ, was);
  if (!made) GTEST_SKIP() << "this file system holds no sparse file of that size";
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  // One byte more than the largest.
  EXPECT_EQ(5, host_.OpenRead("MY.BIG", kCompanion, &h));
  EXPECT_EQ("larger than 4 GiB - 1 bytes", host_.LastReason());
  ASSERT_EQ(0, host_.OpenRead("MY.COL", kCompanion, &h));
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ(0, host_.Close(cfg));
}

// The host's reasons for what it refuses to read: several spellings of the
// option file with none as typed, of a companion file with none spelled as
// the option file, and companion files that are not plain files of their
// own.
TEST_F(PosixHostTest, EachRefusalSaysWhy) {
  Put("sub/my.cfg", "settings");
  Put("sub/My.Cfg", "settings");
  EXPECT_EQ(5, host_.OpenFolder("sub/MY.CFG"));
  EXPECT_EQ("more than one name matches it, none as typed: My.Cfg, my.cfg", host_.LastReason());
  ASSERT_EQ(0, host_.OpenFolder("sub/my.cfg"));
  EXPECT_EQ("", host_.LastReason());

  Put("MY.CFG", "settings");
  Put("my.key", "theirs");
  Put("My.Key", "others'");
  Put("OTHER", "another file");
  fs::create_symlink("OTHER", "MY.COL");
  fs::create_hard_link("OTHER", "LINKED.KEY");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  struct Case {
    const char *name, *reason;
  };
  for (const Case& c : {
           Case{"MY.KEY",
                "more than one name matches it, none spelled as the option file: My.Key, "
                "my.key"},
           Case{"MY.COL", "a symbolic link"},
           Case{"LINKED.KEY", "a file with more than one link"},
       }) {
    EXPECT_EQ(5, host_.OpenRead(c.name, kCompanion, &h)) << c.name;
    EXPECT_EQ(c.reason, host_.LastReason()) << c.name;
  }
  EXPECT_EQ(2, host_.OpenRead("NONE.KEY", kCompanion, &h));
  EXPECT_EQ("", host_.LastReason());
  EXPECT_EQ(0, host_.Close(cfg));
}

// Bytes are counted while they are read, whatever size a file claims:
// /proc/self/pagemap claims none and holds far more than a DOS file. Read
// as the option file, past 4 GiB - 1 bytes it is a disk write error.
TEST_F(PosixHostTest, NoMoreThanADosFileHoldsIsRead) {
  fs::create_symlink("/proc/self/pagemap", "MY.CFG");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  std::vector<unsigned char> block(std::size_t(1) << 22);
  std::uint64_t total = 0;
  int error = 0;
  std::size_t got = 1;
  while (got != 0 && (error = host_.Read(cfg, block.data(), block.size(), &got)) == 0) total += got;
  EXPECT_EQ(101, error);
  EXPECT_EQ(0xFFFFFFFFu - 0xFFFFFFFFu % block.size(), total);
  EXPECT_EQ(0, host_.Close(cfg));
}

// Root's walk to its folder follows no link below a folder that others can
// write: path not found, and why.
TEST_F(PosixHostTest, RootFollowsNoLinkBelowAFolderOthersCanWrite) {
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

// Full tables of open files are an error, as everywhere else, not a file
// the host forgets it has open.
TEST_F(PosixHostTest, FullTablesOfOpenFilesGiveTooManyOpenFiles) {
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  std::vector<host::Handle> open;
  host::Handle h;
  int error = 0;
  while ((error = host_.OpenRead("MY.CFG", kOption, &h)) == 0 && open.size() < 64)
    open.push_back(h);
  EXPECT_EQ(4, error);
  std::vector<host::Handle> made;
  for (int i = 0; i < 64; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'T');
    if ((error = host_.Create(name, open[0], &h)) != 0) break;
    made.push_back(h);
  }
  EXPECT_EQ(4, error);
  for (host::Handle fd : open) host_.Close(fd);
  for (host::Handle fd : made) host_.Close(fd);
}

// A whole name past the system's limit is refused with the system's error
// (path not found) before anything is opened or made.
TEST_F(PosixHostTest, ANamePastTheSystemsLimitIsPathNotFound) {
  std::string name(PATH_MAX, 'x');
  EXPECT_EQ(3, host_.OpenFolder(name));
}

}  // namespace
