// SPDX-License-Identifier: MIT
// The fixtures of the real binary's runs that hold on Linux alone, shared by
// the files of e2e_tests: the runs that need Linux devices, pipes and names,
// those that need its links and users, and those that need two users of
// their own, made for the tests (as root) and removed again; and a lease
// that holds a run where it opens a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.h"
#include "support/made_users.h"
#include "support/real_root.h"

namespace e2e {

// Runs that need Linux devices, pipes and names.
class LinuxHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestedHost() != "linux") GTEST_SKIP() << "Linux devices, pipes and names";
  }
};

// Runs that need Linux links and users, tried as a hostile user would.
class Security : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestedHost() != "linux") GTEST_SKIP() << "Linux names, links and users";
  }
};

// Users made for the tests and removed again, whatever their outcome; named
// after the process, as test processes run side by side.
class TwoUsers : public Security {
 protected:
  static void SetUpTestSuite() {
    if (testing_host::WhyNoAccounts().empty()) users_.Make();
  }
  static void TearDownTestSuite() { users_.Remove(); }
  void SetUp() override {
    Security::SetUp();
    if (IsSkipped()) return;
    const std::string why = testing_host::WhyNoAccounts();
    if (!why.empty()) GTEST_SKIP() << "files of two other users: " << why;
    if (!Find(0, &owner_) || !Find(1, &other_)) GTEST_FAIL() << users_.Why();
  }
  using Ids = testing_host::MadeUsers::Ids;
  static bool Find(int which, Ids* ids) { return users_.Find(which, ids); }
  static void Give(const fs::path& path, const Ids& to, mode_t mode) {
    testing_host::MadeUsers::Give(path, to, mode);
  }
  static inline testing_host::MadeUsers users_{"test"};
  Ids owner_ = {}, other_ = {};
};

// Holds a write lease on a file: another process's open of it waits until
// the lease is let go, so a run stops there for as long as a test needs.
class Lease {
 public:
  explicit Lease(const fs::path& path) {
    signal(SIGIO, SIG_IGN);  // the notice that an open waits
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    held_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~Lease() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }
  // Whether an open waits for it, within about 5 s.
  bool AwaitOpen() const {
    for (int i = 0; i < 500; ++i) {
      if (fcntl(fd_, F_GETLEASE) != F_WRLCK) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Release() { fcntl(fd_, F_SETLEASE, F_UNLCK); }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace e2e
