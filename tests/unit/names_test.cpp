// SPDX-License-Identifier: MIT
// Names: a typed name split into its folder, its name cut to 8 and its
// extension cut to 3 (and a DOS path read from an option file), the names
// the Linux host finds in any case (exact first), the spelling the new names
// take from the option file's, a name in the root folder, a name past the
// system's limit, the run's folder kept when a folder in the path is
// swapped, and renames that never replace another name, in any case, with or
// without hard links. The Linux host in a temporary folder (host_folder.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "host/linux/folder_names.h"
#include "host/linux/known_files.h"
#include "host/linux/rename.h"
#include "host/spelling.h"
#include "state/split_path.h"
#include "support/param_label.h"
#include "unit/host_folder.h"

struct SplitCase {
  const char* label;
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
  friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.label; }
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsAtTheLastSeparatorAndTheFirstDot) {
  DosDirString dir;  // the capacity of a DOS path read from an option file
  NameString name;
  ExtString ext;
  SplitPath(GetParam().path, dir, name, ext);
  EXPECT_EQ(GetParam().dir, dir.view());
  EXPECT_EQ(GetParam().name, name.view());
  EXPECT_EQ(GetParam().ext, ext.view());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPathTest,
    ::testing::Values(
        SplitCase{"name_only", "MY", "", "MY", ""}, SplitCase{"trailing_dot", "MY.", "", "MY", "."},
        SplitCase{"long_extension", "MY.CONF", "", "MY", ".CON"},
        SplitCase{"two_extensions", "MY.CFG.BAK", "", "MY", ".CFG"},
        SplitCase{"long_name", "LONGNAME12.CFG", "", "LONGNAME", ".CFG"},
        SplitCase{"dotted_folder", "C:\\A.B\\MY", "C:\\A.B\\", "MY", ""},
        SplitCase{"drive_without_folder", "C:MY", "C:", "MY", ""},
        SplitCase{"forward_slashes", "C:/X/MY", "C:", "/X/MY", ""},
        SplitCase{"folder_name_extension", "C:\\DRV\\DVIHP.EXE", "C:\\DRV\\", "DVIHP", ".EXE"},
        SplitCase{"empty", "", "", "", ""}, SplitCase{"root_only", "\\", "\\", "", ""},
        // A long directory is cut without shifting characters into the name.
        SplitCase{"long_folder",
                  "C:\\0123456789012345678901234567890123456789012345678901234567890123456789\\N.E",
                  "C:\\0123456789012345678901234567890123456789012345678901234567890123", "N",
                  ".E"}),
    testing_host::ByLabel());

TEST(SplitTypedName, SplitsAtASlashTooAndKeepsIt) {
  DirString dir;
  NameString name;
  ExtString ext;
  SplitTypedName("C:/X\\SHELL/MYSHELL.CFG", dir, name, ext);
  EXPECT_EQ("C:/X\\SHELL/", dir.view());
  EXPECT_EQ("MYSHELL", name.view());
  EXPECT_EQ(".CFG", ext.view());
  SplitTypedName("shell/VERYLONGNAME", dir, name, ext);
  EXPECT_EQ("shell/", dir.view());
  EXPECT_EQ("VERYLONG", name.view());  // only the last part is cut to 8
}

namespace {

namespace fs = std::filesystem;
using testing_host::kOption;
using testing_host::LinuxHostTest;
using testing_host::RaceTest;

// The folder a walk opens for `folder`, as the system tells folders apart;
// {0, 0} when it opens none.
host::on_linux::Identity Walked(std::string_view folder) {
  int fd = -1;
  std::string why;
  struct stat st;
  if (host::on_linux::WalkToFolder(folder, false, &fd, &why) != 0) return {};
  int got = fstat(fd, &st);
  close(fd);
  return got == 0 ? host::on_linux::IdentityOf(st) : host::on_linux::Identity{};
}

host::on_linux::Identity IdentityAt(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? host::on_linux::IdentityOf(st) : host::on_linux::Identity{};
}

TEST_F(LinuxHostTest, NamesMatchCaseInsensitivelyExactFirst) {
  Put("Sub/my.cfg", "x");
  Put("Sub/Sub/x", "x");
  Put("Sub/MY.COL", "y");
  Put("Sub/My.Col", "z");
  EXPECT_EQ(IdentityAt("Sub"), Walked("SUB"));
  EXPECT_EQ(host::on_linux::Identity{}, Walked("C:/X"));  // nothing below a missing one
  EXPECT_EQ(IdentityAt("."), Walked(""));
  EXPECT_EQ(IdentityAt("Sub/Sub"), Walked("sub//SUB/"));
  int sub = open("Sub", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, sub);
  EXPECT_EQ("my.cfg", host::on_linux::MatchInFolder(sub, "MY.CFG"));
  EXPECT_EQ("MY.COL", host::on_linux::MatchInFolder(sub, "my.col"));  // first in byte order
  EXPECT_EQ("My.Col", host::on_linux::MatchInFolder(sub, "My.Col"));  // exact
  EXPECT_EQ("", host::on_linux::MatchInFolder(sub, "NEW.OLD"));
  close(sub);
}

// A new name beside the option file takes the spelling it was found under.
TEST_F(LinuxHostTest, NewNamesTakeTheOptionFilesSpelling) {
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
    EXPECT_EQ(c.spelled, host::SpelledLike(c.leaf, c.typed, c.found)) << c.leaf;
}

// A name in the root folder, typed from another folder, is that folder's:
// not the working folder's file of the same name.
TEST_F(LinuxHostTest, ANameInTheRootFolderIsNotTheWorkingFoldersFile) {
  for (const auto& [name, folder, leaf] : {std::array<const char*, 3>{"/MY.CFG", "/", "MY.CFG"},
                                           {"\\MY.CFG", "/", "MY.CFG"},
                                           {"a/b\\MY.CFG", "a/b", "MY.CFG"},
                                           {"MY.CFG", "", "MY.CFG"}}) {
    host::on_linux::HostName parts = host::on_linux::SplitName(name);
    EXPECT_EQ(folder, parts.folder) << name;
    EXPECT_EQ(leaf, parts.leaf) << name;
  }
  if (fs::exists("/MY.CFG") || fs::exists("/my.cfg")) GTEST_SKIP() << "the root folder has MY.CFG";
  Put("MY.CFG", "settings");
  host::Handle h;
  EXPECT_EQ(2, host_.OpenRead("/MY.CFG", kOption, &h));
}

TEST_F(LinuxHostTest, RenameNeverReplacesAndMatchesTheTargetIgnoringCase) {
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
TEST_F(LinuxHostTest, TheLinkFallbackNeverReplacesEither) {
  Put("MY.CFG", "new");
  Put("MY.OLD", "kept");
  EXPECT_EQ(5, host::on_linux::RenameByLink(AT_FDCWD, "MY.CFG", "MY.OLD"));
  EXPECT_EQ("kept", Get("MY.OLD"));
  EXPECT_EQ("new", Get("MY.CFG"));

  EXPECT_EQ(0, host::on_linux::RenameByLink(AT_FDCWD, "MY.CFG", "MY.BAK"));
  EXPECT_FALSE(fs::exists("MY.CFG"));
  EXPECT_EQ("new", Get("MY.BAK"));
  EXPECT_EQ(1u, fs::hard_link_count("MY.BAK"));

  EXPECT_EQ(2, host::on_linux::RenameByLink(AT_FDCWD, "MY.CFG", "MY.X"));
  EXPECT_EQ(2, host::on_linux::RenameByLink(AT_FDCWD, "MY.BAK", "NODIR/MY.X"));
  EXPECT_EQ("new", Get("MY.BAK"));
}

// A folder cannot be linked (EPERM), as a file cannot be on a file system
// without hard links: the plain rename then moves it to a free name. A name
// that is taken, even by an empty folder that a plain rename would replace,
// is refused.
TEST_F(LinuxHostTest, WhereLinksAreRefusedTheFallbackRenamesOnlyToAFreeName) {
  Put("FROM/inside", "x");
  fs::create_directory("TAKEN");
  EXPECT_EQ(5, host::on_linux::RenameByLink(AT_FDCWD, "FROM", "TAKEN"));
  EXPECT_EQ("x", Get("FROM/inside"));
  EXPECT_TRUE(fs::is_empty("TAKEN"));

  EXPECT_EQ(0, host::on_linux::RenameByLink(AT_FDCWD, "FROM", "MOVED"));
  EXPECT_FALSE(fs::exists("FROM"));
  EXPECT_EQ("x", Get("MOVED/inside"));
}

TEST_F(LinuxHostTest, CommitFolderSyncsTheRunsFolder) {
  Put("sub/MY.CFG", "x");
  ASSERT_EQ(0, host_.OpenFolder("SUB\\MY.CFG"));
  EXPECT_EQ(0, host_.CommitFolder("SUB\\MY.CFG"));
  EXPECT_EQ(5, host_.CommitFolder("MY.CFG"));
  EXPECT_EQ(3, host::LinuxHost().CommitFolder("NODIR\\MY.CFG"));
}

// A whole name past the system's limit is refused with the system's error
// (path not found) before anything is opened or made.
TEST_F(LinuxHostTest, ANamePastTheSystemsLimitIsPathNotFound) {
  std::string name(PATH_MAX, 'x');
  EXPECT_EQ(3, host_.OpenFolder(name));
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

}  // namespace
