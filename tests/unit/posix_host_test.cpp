// SPDX-License-Identifier: MIT
// The DOS platform on Linux: names, renames that never replace, and error
// numbers, in a temporary directory.
#include "host/posix_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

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
  Put("Sub/MY.COL", "y");
  Put("Sub/My.Col", "z");
  EXPECT_EQ("Sub/my.cfg", host::HostPath("SUB\\MY.CFG"));
  EXPECT_EQ("Sub/MY.COL", host::HostPath("sub\\my.col"));    // first in byte order
  EXPECT_EQ("Sub/My.Col", host::HostPath("Sub\\My.Col"));    // exact
  EXPECT_EQ("Sub/NEW.OLD", host::HostPath("sub\\NEW.OLD"));  // created as spelled
  EXPECT_EQ("C:/X/Y", host::HostPath("C:\\X\\Y"));
  EXPECT_EQ(std::string(79, 'n'), host::HostPath(std::string(90, 'n')));
}

TEST_F(PosixHostTest, CommandTailJoinsArgumentsAndTurnsSlashes) {
  char prog[] = "qm_upgrd", a[] = "old/MY", b[] = "x y";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ("old\\MY x y", host::CommandTail(3, argv));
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
  EXPECT_EQ(3, host_.Rename("MY.BAK", "NODIR\\MY.X"));
}

TEST_F(PosixHostTest, OpenFailuresGiveDosNumbers) {
  host::Handle h;
  EXPECT_EQ(2, host_.OpenRead("NONE.CFG", &h));
  EXPECT_EQ(3, host_.OpenRead("NODIR\\NONE.CFG", &h));
  fs::create_directory("ADIR");
  EXPECT_EQ(5, host_.OpenRead("ADIR", &h));
  Put("F", "x");
  EXPECT_EQ(3, host_.OpenRead("F\\G", &h));
}

TEST_F(PosixHostTest, CreateRefusesLinksAndAFileBeingRead) {
  Put("target", "safe");
  fs::create_symlink("target", "upgrade.tmp");
  host::Handle h;
  EXPECT_EQ(5, host_.Create("upgrade.tmp", 0, &h));
  EXPECT_EQ("safe", Get("target"));

  // A hard link, whether its other name is being read or not.
  Put("MY.KEY", "keys");
  fs::create_hard_link("MY.KEY", "LINKED.TMP");
  EXPECT_EQ(5, host_.Create("linked.tmp", 0, &h));
  EXPECT_EQ("keys", Get("MY.KEY"));

  // The file being read, under another case of its name.
  Put("MY.CFG", "settings");
  host::Handle reading;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", &reading));
  EXPECT_EQ(5, host_.Create("my.cfg", 0, &h));
  EXPECT_EQ("settings", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Close(reading));
  ASSERT_EQ(0, host_.Create("my.cfg", 0, &h));  // no longer being read
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ("", Get("MY.CFG"));
}

TEST_F(PosixHostTest, ShowNameTurnsBackslashesIntoSlashes) {
  char name[] = "sub\\MY.CFG";
  host_.ShowName(name, sizeof name - 1);
  EXPECT_STREQ("sub/MY.CFG", name);
}

}  // namespace
