// SPDX-License-Identifier: MIT
// Names on real Linux ground: of two folders whose names differ only in
// case, the one typed is taken, and an option file in the root folder (as in
// a chroot) upgrades there, its folder's sync no error, and -o writes a
// file named there in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"
#include "support/file_size_limit.h"

namespace e2e {
namespace {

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

// -o naming a file in the root folder writes it there, and nowhere else:
// the run's own folder keeps only the option file as it was.
TEST(RootFolder, AnOutputFileNamedThereIsWrittenThere) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "a file in / by this build's Linux binary";
  if (!IsRoot()) GTEST_SKIP() << "writing in / needs root";
  const std::string name = "qm_o_" + std::to_string(getpid()) + ".CFG";
  const fs::path written = fs::path("/") / name;
  ASSERT_FALSE(fs::exists(written)) << written;
  TempDir dir;
  LayCase(kSectioned, dir.path());

  Outcome outcome = RunBinary(QM_BINARY, {"-o", "/" + name, "MY"}, dir.path());

  const std::string bytes = fs::exists(written) ? ReadBytes(written) : "";
  fs::remove(written);
  EXPECT_EQ(0, outcome.status) << outcome.err;
  EXPECT_EQ(case_folder::OutFile(case_folder::Named(kSectioned), "MY.CFG"), bytes);
  EXPECT_EQ(Tree(case_folder::Root() / kSectioned / "in"), Tree(dir.path()));
}

// Two folders whose names differ only in case: the one typed is the one
// upgraded, the other is left as it was.
TEST(FolderNames, OfTwoThatDifferOnlyInCaseTheTypedOneIsTaken) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "names of this build's Linux binary";
  for (const char* typed : {"SUB", "sub", "Sub"}) {
    SCOPED_TRACE(typed);
    TempDir dir;
    for (const char* folder : {"SUB", "sub", "Sub"}) LayCase(kSectioned, dir.path() / folder);

    Outcome outcome = RunBinary(QM_BINARY, {std::string(typed) + "/MY"}, dir.path());

    for (const char* folder : {"SUB", "sub", "Sub"}) {
      SCOPED_TRACE(folder);
      const std::string part = folder == std::string(typed) ? "out" : "in";
      EXPECT_EQ(Tree(case_folder::Root() / kSectioned / part), Tree(dir.path() / folder));
    }
    EXPECT_EQ(0, outcome.status);
  }
}

}  // namespace
}  // namespace e2e
