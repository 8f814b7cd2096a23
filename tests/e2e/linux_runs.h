// SPDX-License-Identifier: MIT
// Runs of the Linux binary in a prepared folder: laid out from a case
// folder and checked against it, under the system-call fault shim, or
// through a command that starts it (prlimit, setpriv, chroot).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/real_root.h"

namespace e2e {

// Whether the binary under test is this build's Linux binary, which the
// shim and the commands here can be put around.
inline bool ThisBuildsLinuxBinary() {
  return std::getenv("QM_TEST_BINARY") == nullptr && std::getenv("QM_TEST_LAUNCHER") == nullptr;
}

inline bool IsRoot() {
  return testing_host::RunsAsRoot();
}

// The case folder's in/ laid into `dir`.
inline void LayCase(const std::string& folder, const fs::path& dir) {
  const fs::path in = fs::path(QM_CASES) / folder / "in";
  if (fs::exists(in)) fs::copy(in, dir, fs::copy_options::recursive);
}

inline std::vector<std::string> CaseArguments(const std::string& folder) {
  std::vector<std::string> args;
  const fs::path file = fs::path(QM_CASES) / folder / "args";
  std::string text = fs::exists(file) ? ReadBytes(file) : "";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Expects what the case folder says of the run: its status, its standard
// output (or the start of it) and the folder's files, exactly.
inline void ExpectCaseResult(const std::string& folder, const Outcome& outcome,
                             const fs::path& dir) {
  const fs::path expected = fs::path(QM_CASES) / folder;
  EXPECT_EQ(std::stoi(ReadBytes(expected / "status")), outcome.status) << outcome.out;
  if (fs::exists(expected / "stdout.prefix")) {
    std::string prefix = ReadBytes(expected / "stdout.prefix");
    EXPECT_EQ(prefix, outcome.out.substr(0, prefix.size()));
  } else {
    EXPECT_EQ(fs::exists(expected / "stdout") ? ReadBytes(expected / "stdout") : "", outcome.out);
  }
  std::map<std::string, std::string> want =
      fs::exists(expected / "out") ? Tree(expected / "out") : std::map<std::string, std::string>{};
  std::map<std::string, std::string> found = Tree(dir);
  for (auto it = want.begin(); it != want.end();) {
    const std::string& name = it->first;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".any") == 0) {
      std::string real = name.substr(0, name.size() - 4);
      EXPECT_EQ(1u, found.count(real)) << real << " should exist";
      found.erase(real);
      it = want.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(want, found);
}

// The binary run with the system-call fault shim preloaded and `faults` as
// its rules (see support/syscall_shim.cpp).
// With `log`, the shim writes there what it failed and which folders were
// left open.
inline Outcome RunWithFaults(const std::string& faults, const std::vector<std::string>& args,
                             const fs::path& dir, int uid = -1, const std::string& log = "") {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> command = {
      std::string("LD_PRELOAD=") + QM_SHIM, "QM_FAULT=" + faults,
      // A sanitized build finds the shim before its runtime: let it.
      std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : ""),
      "QM_FAULT_LOG=" + log, QM_BINARY};
  if (log.empty()) command.erase(command.end() - 2);
  command.insert(command.end(), args.begin(), args.end());
  return RunBinary("/usr/bin/env", command, dir, uid);
}

// The binary started by `wrapper` (a command and its arguments, which end
// with the binary's own path where the wrapper needs it).
inline Outcome RunWrapped(const std::vector<std::string>& wrapper,
                          const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> command(wrapper.begin() + 1, wrapper.end());
  command.insert(command.end(), args.begin(), args.end());
  return RunBinary(wrapper[0], command, dir);
}

inline mode_t ModeOf(const fs::path& path) {
  struct stat st = {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

}  // namespace e2e
