// SPDX-License-Identifier: MIT
// Two users made for a test suite and removed again, whatever its outcome:
// system users without a home, named by a prefix and the process's number,
// as test processes run side by side. Only root can make them.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_host {

class MadeUsers {
 public:
  struct Ids {
    uid_t uid;
    gid_t gid;
  };

  explicit MadeUsers(const char* prefix) : prefix_(prefix) {}

  // Makes the users 0 and 1; those that cannot be made are missing.
  void Make() {
    for (int which : {0, 1}) {
      std::string add = "useradd --no-create-home --system " + Name(which) + " >/dev/null 2>&1";
      if (std::system(add.c_str()) == 0) made_.push_back(Name(which));
    }
  }
  void Remove() {
    for (const std::string& name : made_)
      if (std::system(("userdel " + name + " >/dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "could not remove the user %s\n", name.c_str());
    made_.clear();
  }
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
  std::string Name(int which) const {
    return prefix_ + std::to_string(which) + "u" + std::to_string(getpid());
  }

  std::string prefix_;
  std::vector<std::string> made_;
};

}  // namespace testing_host
