// SPDX-License-Identifier: MIT
// Users and groups made for a test and removed again, whatever its outcome.
// Each name carries the number of the test process that makes it
// ("qmown_4711"), so that test processes of one suite, and two suites on one
// machine, never share one. Before making its own, a process removes what a
// process that has ended left behind (a run that was killed): its users and
// their own groups, so that no stale group stands in the way of a user of
// that name. Only root can make them; where root cannot (no useradd or
// groupadd here), the tests skip, and where making them fails, they fail.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/real_root.h"

namespace testing_host {

// `role` and this process's number: "qmown_4711". System user names may
// have 32 characters; these have at most 17 for a role of 5.
inline std::string AccountName(const std::string& role) {
  return "qm" + role + "_" + std::to_string(getpid());
}

// Runs `command` through the shell with its standard error joined to its
// standard output, which `output` gets; its exit status, or -1.
inline int Shell(const std::string& command, std::string* output) {
  output->clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why users cannot be made here at all, or empty: the tests that need them
// skip with it.
inline std::string WhyNoAccounts() {
  if (!RunsAsRoot()) return "users of its own need root";
  std::string ignored;
  for (const char* tool : {"useradd", "userdel", "groupadd", "groupdel"})
    if (Shell(std::string("command -v ") + tool, &ignored) != 0)
      return std::string("there is no ") + tool + " here";
  return "";
}

// Runs a command of the shadow tools, again while another process holds
// their lock of /etc/passwd or /etc/group; "" when it succeeded, else what
// it said.
inline std::string Account(const std::string& command) {
  std::string output;
  for (int attempt = 0; attempt < 20; ++attempt) {
    int status = Shell(command, &output);
    if (status == 0) return "";
    if (output.find("lock") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return command + ": " + (output.empty() ? std::string("failed") : output);
}

// Removes the user `name` and the group `name` (theirs, or one left behind
// without them) where they are there.
inline void RemoveAccount(const std::string& name) {
  if (getpwnam(name.c_str()) != nullptr) {
    std::string why = Account("userdel " + name);
    if (!why.empty()) std::fprintf(stderr, "could not remove the user: %s\n", why.c_str());
  }
  if (getgrnam(name.c_str()) != nullptr) {
    std::string why = Account("groupdel " + name);
    if (!why.empty()) std::fprintf(stderr, "could not remove the group: %s\n", why.c_str());
  }
}

// The number a name of AccountName's carries, or 0 for another name.
inline pid_t MakerOf(const std::string& name) {
  size_t mark = name.rfind('_');
  if (name.compare(0, 2, "qm") != 0 || mark == std::string::npos || mark + 1 == name.size())
    return 0;
  for (size_t i = 2; i < mark; ++i)
    if ((name[i] < 'a' || name[i] > 'z') && (name[i] < '0' || name[i] > '9')) return 0;
  pid_t pid = 0;
  for (size_t i = mark + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Removes the users and groups of AccountName's whose process has ended.
inline void RemoveLeftAccounts() {
  std::vector<std::string> left;
  auto ended = [](const std::string& name) {
    pid_t pid = MakerOf(name);
    return pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
  };
  setpwent();
  for (const passwd* user; (user = getpwent()) != nullptr;)
    if (ended(user->pw_name)) left.push_back(user->pw_name);
  endpwent();
  setgrent();
  for (const group* entry; (entry = getgrent()) != nullptr;)
    if (ended(entry->gr_name)) left.push_back(entry->gr_name);
  endgrent();
  for (const std::string& name : left) RemoveAccount(name);
}

// Makes the system user `name` without a home, with a group of its own and
// the supplementary groups `groups` (comma-separated, or empty), after
// removing what an earlier process of this number left; "" when it was
// made, else why not.
inline std::string MakeUser(const std::string& name, const std::string& groups) {
  RemoveAccount(name);
  return Account("useradd --system --no-create-home --user-group --shell /usr/sbin/nologin " +
                 (groups.empty() ? std::string() : "-G " + groups + " ") + name);
}

// The system group `name`, made anew; "" when it was made, else why not.
inline std::string MakeGroup(const std::string& name) {
  RemoveAccount(name);
  return Account("groupadd --system " + name);
}

// Two users, 0 and 1, made for a test suite and removed again, named by a
// role ("plant" gives "qmplant0_4711" and "qmplant1_4711").
class MadeUsers {
 public:
  struct Ids {
    uid_t uid;
    gid_t gid;
  };

  explicit MadeUsers(const char* role) : role_(role) {}

  // Makes the users 0 and 1 (root only); Why() says what failed.
  void Make() {
    RemoveLeftAccounts();
    for (int which : {0, 1}) {
      std::string failed = MakeUser(Name(which), "");
      if (failed.empty()) {
        made_.push_back(Name(which));
      } else if (why_.empty()) {
        why_ = failed;
      }
    }
  }
  void Remove() {
    for (const std::string& name : made_) RemoveAccount(name);
    made_.clear();
  }
  // Why a user could not be made, or empty.
  const std::string& Why() const { return why_; }
  // The numbers of user `which`; false when it was not made.
  bool Find(int which, Ids* ids) const {
    const passwd* entry = getpwnam(Name(which).c_str());
    if (entry != nullptr) *ids = {entry->pw_uid, entry->pw_gid};
    return entry != nullptr;
  }
  // Gives `path` to `to` with `mode` (a link keeps its own mode).
  static void Give(const std::filesystem::path& path, const Ids& to, mode_t mode) {
    ASSERT_EQ(0, lchown(path.c_str(), to.uid, to.gid));
    if (!std::filesystem::is_symlink(path)) {
      ASSERT_EQ(0, chmod(path.c_str(), mode));
    }
  }

 private:
  std::string Name(int which) const { return AccountName(role_ + std::to_string(which)); }

  std::string role_;
  std::vector<std::string> made_;
  std::string why_;
};

}  // namespace testing_host
