// SPDX-License-Identifier: MIT
// The ground the runs of the Linux binary stand on, shared by the files of
// linux_e2e_tests: users and groups of their own, made for the tests that
// need them (as root) and removed at the end; the running user's own files;
// a file system mounted on a folder; runs with standard error kept, and with
// no descriptor open but the standard ones; and a successful run checked
// against its case.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/linux_runs.h"
#include "e2e/run_binary.h"
#include "support/case_folder.h"
#include "support/made_users.h"

namespace e2e {

// The case folders most runs here are built on: a complete sectioned file, a
// legacy file without companion files (a key file that is not read leaves
// exactly its upgrade), and a legacy file with both companion files.
inline constexpr const char* kSectioned = "v24-full-tex-install";
inline constexpr const char* kLegacy = "leg-v23-dvips";
inline constexpr const char* kLegacyWithCompanions = "leg-v22-companions";

inline bool HasCommand(const char* name) {
  return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline struct stat StatOf(const fs::path& path) {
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
inline void ExpectUpgraded(const std::string& folder, const Outcome& outcome, const fs::path& dir) {
  EXPECT_EQ(0, outcome.status) << outcome.out;
  const fs::path expected = case_folder::Named(folder);
  EXPECT_EQ(case_folder::Stdout(expected), outcome.out);
  EXPECT_EQ(case_folder::OutFile(expected, "MY.CFG"), ReadBytes(dir / "MY.CFG"));
  EXPECT_EQ(case_folder::InFile(expected, "MY.CFG"), ReadBytes(dir / "MY.OLD"));
  EXPECT_FALSE(fs::exists(dir / "upgrade.tmp"));
}

// Users and groups of their own, made for the tests that need them (as
// root) and removed at the end, whatever happened. Their names carry the
// test process's number (support/made_users.h), so that two suites at once
// on one machine never share one.

struct Account {
  uid_t uid;
  gid_t gid;
};

// The name of this process's account of `role` ("own" gives "qmown_4711"),
// kept for as long as the process runs.
inline const char* RunAccount(const char* role) {
  static std::map<std::string, std::string> names;
  auto [at, fresh] = names.try_emplace(role);
  if (fresh) at->second = testing_host::AccountName(role);
  return at->second.c_str();
}

// Removes the users `names`, their own groups and the group `group` where
// they are there.
inline void RemoveAccounts(const char* group, const std::vector<const char*>& names) {
  for (const char* name : names) testing_host::RemoveAccount(name);
  testing_host::RemoveAccount(group);
}

// Makes the group `group` and the system users `members` and `outsiders`,
// each without a home and with a group of its own, `members` also in
// `group`, after removing what a stopped run of the tests left; true when
// every one was made, else `why` (when given) says what failed.
inline bool MakeAccounts(const char* group, const std::vector<const char*>& members,
                         const std::vector<const char*>& outsiders, std::string* why = nullptr) {
  std::vector<const char*> everyone = members;
  everyone.insert(everyone.end(), outsiders.begin(), outsiders.end());
  testing_host::RemoveLeftAccounts();
  RemoveAccounts(group, everyone);
  std::string failed = testing_host::MakeGroup(group);
  for (const char* name : members)
    if (failed.empty()) failed = testing_host::MakeUser(name, group);
  for (const char* name : outsiders)
    if (failed.empty()) failed = testing_host::MakeUser(name, "");
  if (why != nullptr) *why = failed;
  return failed.empty();
}

class WithUsers : public ::testing::Test {
 protected:
  static inline const char* const kGroup = RunAccount("grp");
  static inline const char* const kNames[] = {RunAccount("own"), RunAccount("run"),
                                              RunAccount("oth")};

  static void SetUpTestSuite() {
    if (testing_host::WhyNoAccounts().empty())
      made_ = MakeAccounts(kGroup, {kNames[0], kNames[1], kNames[2]}, {}, &why_);
  }
  static void TearDownTestSuite() {
    if (testing_host::WhyNoAccounts().empty())
      RemoveAccounts(kGroup, {kNames[0], kNames[1], kNames[2]});
  }

  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "owners on this build's Linux binary";
    const std::string cannot = testing_host::WhyNoAccounts();
    if (!cannot.empty()) GTEST_SKIP() << "files given to users of its own: " << cannot;
    if (!made_) GTEST_FAIL() << why_;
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
  static inline std::string why_;
  Account owner_{}, runner_{}, other_{};
  gid_t group_ = 0;
};

// The running user's own files.

class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "Linux files around this build's binary";
  }
};

// The binary started by `command` with no descriptor open but the standard
// ones: the test's own runner may leave some open to its children.
inline std::vector<std::string> WithStandardDescriptorsOnly(std::vector<std::string> command) {
  command.insert(command.begin(), {"/bin/bash", "-c",
                                   "for f in /proc/$$/fd/*; do n=${f##*/};"
                                   " if [ \"$n\" -gt 2 ]; then eval \"exec $n>&-\"; fi; done;"
                                   " exec \"$0\" \"$@\""});
  command.push_back(QM_BINARY);
  return command;
}

// A file of a case folder, as it lies there (in/ or out/ in `file`).
inline std::string Expected(const char* caseFolder, const char* file) {
  return ReadBytes(case_folder::Root() / caseFolder / file);
}

// Runs that need Linux links, users and processes around this build's
// binary: files planted beside the option file.
using Planted = OwnFiles;

}  // namespace e2e
