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
#include "support/case_folder.h"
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

// The case folder of that name, read by the one reader of case folders
// (support/case_folder.h): its in/ laid into `dir`, its arguments, and what
// it asks of the run (its status, its standard output or the start of it,
// and the folder's files, exactly), each difference a failure.
inline void LayCase(const std::string& folder, const fs::path& dir) {
  case_folder::Lay(case_folder::Named(folder), dir);
}

inline std::vector<std::string> CaseArguments(const std::string& folder) {
  return case_folder::Arguments(case_folder::Named(folder));
}

inline void ExpectCaseResult(const std::string& folder, const Outcome& outcome,
                             const fs::path& dir) {
  const case_folder::Result result{Tree(dir), outcome.out, outcome.status, outcome.err};
  for (const std::string& problem :
       case_folder::Check(case_folder::Named(folder), result, TestedHost()))
    ADD_FAILURE() << problem;
}

// The binary started with the system-call fault shim preloaded and
// `faults` as its rules (see support/syscall_shim.cpp), as a wrapper for
// RunWrapped: /usr/bin/env, the shim's variables and the binary. With
// `log`, the shim writes there what it failed and which folders were left
// open; `more` adds variables of its own (QM_FAULT_TRACE).
inline std::vector<std::string> WithFaults(const std::string& faults, const std::string& log = "",
                                           const std::vector<std::string>& more = {}) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> wrapper = {
      "/usr/bin/env", std::string("LD_PRELOAD=") + QM_SHIM, "QM_FAULT=" + faults,
      // A sanitized build finds the shim before its runtime: let it.
      std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : "")};
  if (!log.empty()) wrapper.push_back("QM_FAULT_LOG=" + log);
  wrapper.insert(wrapper.end(), more.begin(), more.end());
  wrapper.push_back(QM_BINARY);
  return wrapper;
}

// The binary started by `wrapper` (a command and its arguments, which end
// with the binary's own path where the wrapper needs it), as `uid` when
// not -1.
inline Outcome RunWrapped(const std::vector<std::string>& wrapper,
                          const std::vector<std::string>& args, const fs::path& dir, int uid = -1) {
  std::vector<std::string> command(wrapper.begin() + 1, wrapper.end());
  command.insert(command.end(), args.begin(), args.end());
  return RunBinary(wrapper[0], command, dir, uid);
}

// The binary run with the fault shim (WithFaults).
inline Outcome RunWithFaults(const std::string& faults, const std::vector<std::string>& args,
                             const fs::path& dir, int uid = -1, const std::string& log = "") {
  return RunWrapped(WithFaults(faults, log), args, dir, uid);
}

inline mode_t ModeOf(const fs::path& path) {
  struct stat st = {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

}  // namespace e2e
