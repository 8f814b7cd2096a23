// SPDX-License-Identifier: MIT
// Names, by the real binary, where a case folder cannot hold them: an
// absolute name typed in another case from another folder is upgraded in
// its folder with the option file's spelling, a folder part longer than DOS
// allows is kept whole rather than cut into the name of another file, and a
// name past the system's limit fails with path not found and nothing made.
// The files a run keeps beside the option file, typed in any case, are
// never taken as the option file. The case folders of drv-name-* and
// win-name-* hold the rest.
#include <gtest/gtest.h>
#include <limits.h>

#include <map>
#include <string>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"
#include "support/case_folder.h"

namespace e2e {
namespace {

const std::string kSectioned = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";

using Names = LinuxHost;

// An absolute name, typed in another case than the files on disk, run from
// another folder: the files found and made are the ones in that folder, and
// keep the option file's spelling.
TEST_F(Names, AnAbsoluteNameIsUpgradedInItsFolder) {
  const fs::path folder = case_folder::Named("drv-name-default-ext");
  const std::string input = case_folder::InFile(folder, "MY.CFG");
  TempDir dir;
  fs::create_directories(dir.path() / "SUB" / "RUN");
  WriteBytes(dir.path() / "SUB" / "MY.CFG", input);
  std::string name = (dir.path() / "sub" / "my").string();

  Outcome outcome = RunBinary(QM_BINARY, {name}, dir.path() / "SUB" / "RUN");

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  std::map<std::string, std::string> expected = {
      {"SUB/MY.OLD", input}, {"SUB/MY.CFG", case_folder::OutFile(folder, "MY.CFG")}};
  EXPECT_EQ(expected, Tree(dir.path()));
}

// A companion, a previous file or the scratch file named as the option
// file, in any case and in a folder: refused by its name as no option file,
// with what it is on standard error, and nothing opened, made or moved.
TEST_F(Names, TheFilesARunKeepsAreNeverTakenAsTheOptionFile) {
  const fs::path install = case_folder::Named("leg-v22-companions");
  const std::string legacy = case_folder::InFile(install, "MY.CFG");
  const std::map<std::string, std::string> laid = {
      {"MY.CFG", legacy},
      {"MY.COL", case_folder::InFile(install, "MY.COL")},
      {"MY.KEY", case_folder::InFile(install, "MY.KEY")},
      {"MY.OLD", legacy},
      {"upgrade.tmp", legacy},
      {"sub/MY.COL", case_folder::InFile(install, "MY.COL")},
      {"sub/UPGRADE.TMP", kSectioned},
  };
  const std::string kOnlyRead = ", read by its upgrade and never upgraded itself";
  const std::string kKept =
      "the previous file kept by an upgrade, to be copied to a new name first";
  const struct {
    std::string typed;
    std::string what;
  } kRows[] = {
      {"MY.COL", "the colours of MY.CFG" + kOnlyRead},
      {"my.col", "the colours of my.CFG" + kOnlyRead},
      {"sub/MY.COL", "the colours of sub/MY.CFG" + kOnlyRead},
      {"MY.KEY", "the key macros of MY.CFG" + kOnlyRead},
      {"My.Key", "the key macros of My.CFG" + kOnlyRead},
      {"MY.OLD", kKept},
      {"my.old", kKept},
      {"upgrade.tmp", "the scratch file of an upgrade"},
      {"Upgrade.TMP", "the scratch file of an upgrade"},
      {"sub/upgrade.tmp", "the scratch file of an upgrade"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.typed);
    TempDir dir;
    for (const auto& [name, bytes] : laid) {
      fs::create_directories((dir.path() / name).parent_path());
      WriteBytes(dir.path() / name, bytes);
    }

    Outcome outcome = RunBinary(QM_BINARY, {row.typed}, dir.path());

    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ(row.typed + " is not a Quillmar configuration file.\r\n", outcome.out);
    EXPECT_EQ("qm_upgrd: " + row.typed + ": " + row.what + "\n", outcome.err);
    EXPECT_EQ(laid, Tree(dir.path()));
  }
}

// A symbolic link as the option file: the link is what is kept as NAME.OLD,
// the new file a plain file in its place, the file it points to unchanged;
// standard error says so, and the dry run as the real run would, while a
// new file written elsewhere moves nothing and says nothing of it.
TEST_F(Names, ALinkAsTheOptionFileIsKeptAsTheOldNameAndSaidSo) {
  const fs::path folder = case_folder::Named("drv-name-default-ext");
  const std::string input = case_folder::InFile(folder, "MY.CFG");
  const std::string kSaid =
      "qm_upgrd: MY.CFG: a symbolic link: the link is kept as MY.OLD and the new file takes its "
      "place; the file it points to is unchanged\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-n"}, {"-o", "NEW.CFG"}}) {
    SCOPED_TRACE(options.empty() ? "" : options[0]);
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteBytes(dir.path() / "real" / "MY.CFG", input);
    fs::create_symlink("real/MY.CFG", dir.path() / "MY.CFG");
    std::vector<std::string> args = options;
    args.push_back("MY");

    Outcome outcome = RunBinary(QM_BINARY, args, dir.path());

    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.out);
    EXPECT_EQ(options.empty() || options[0] == "-n" ? kSaid : "", outcome.err);
    EXPECT_EQ(input, ReadBytes(dir.path() / "real" / "MY.CFG"));
    const fs::path link = dir.path() / (options.empty() ? "MY.OLD" : "MY.CFG");
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("real/MY.CFG", fs::read_symlink(link).string());
    if (options.empty()) {
      EXPECT_FALSE(fs::is_symlink(dir.path() / "MY.CFG"));
      EXPECT_EQ(case_folder::OutFile(folder, "MY.CFG"), ReadBytes(dir.path() / "MY.CFG"));
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "MY.OLD"));
    }
  }
}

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

}  // namespace
}  // namespace e2e
