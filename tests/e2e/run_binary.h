// SPDX-License-Identifier: MIT
// Runs the real binary in a fresh temporary directory and reads back what it
// left there.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/case_folder.h"
#include "support/read_bytes.h"

namespace e2e {

// A folder's files as the case folders' reader reads them.
namespace fs = std::filesystem;
using case_folder::Files;
using case_folder::Tree;

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output, at most Limits::outputBytes of it
  std::string err;  // standard error, at most Limits::outputBytes of it
  // Why the run was cut short by a limit, such as "killed after 20 s wall
  // clock"; empty when it ended by itself within them.
  std::string stopped;
};

// What a run of the binary may use. A build that loops while writing would
// otherwise fill the disk or hang the suite; a run that reaches a limit
// fails its test with the reason.
struct Limits {
  std::chrono::milliseconds wall;  // then its whole process group is killed
  unsigned cpuSeconds;             // RLIMIT_CPU
  std::uintmax_t fileBytes;        // RLIMIT_FSIZE: no file it writes grows past this
  std::size_t outputBytes;         // standard output read back; beyond it the run is killed
};

// 20 s wall clock and 10 s CPU time, times the scale QM_TEST_TIME_SCALE
// (default 1, or 3 when QM_TEST_LAUNCHER is set: a run under wine starts
// slowly); files of at most 64 MiB, and 1 MiB of standard output.
Limits DefaultLimits();

using testing_host::ReadBytes;
void WriteBytes(const fs::path& path, const std::string& bytes);

// A fresh, empty directory, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The binary under test can be swapped from the environment: QM_TEST_BINARY,
// when set, is run instead of the `binary` each caller names, and
// QM_TEST_LAUNCHER, when set, is the command (blank-separated words, such as
// "wine") that runs it.

// The host the binary under test is built for: "windows" for a .exe,
// otherwise "linux".
std::string TestedHost();

// Why the swapped binary or its launcher cannot run here ("wine is not
// installed"), or empty. Every test of the binary is skipped then, with the
// reason: the tools of another host may be missing.
std::string WhyNotRunnable();

// Runs `binary` with `args` in `dir`, standard input closed, within
// `limits`; as the user `uid` when it is not -1 (the caller must be root
// then). A run that reaches a limit adds a test failure that says which.
Outcome RunBinary(const std::string& binary, const std::vector<std::string>& args,
                  const fs::path& dir, int uid = -1, const Limits& limits = DefaultLimits());

// Starts the binary like RunBinary without waiting, as the leader of its own
// process group; Finish waits for it, within the limits counted from Start.
struct Started {
  int pid;
  int out;              // the read end of its standard output, or -1
  std::string command;  // as shown in a failure
  fs::path dir;
  Limits limits;
  std::chrono::steady_clock::time_point deadline;
  int err = -1;  // a file no folder names that holds its standard error, or -1
};
Started Start(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir,
              int uid = -1, const Limits& limits = DefaultLimits());
Outcome Finish(const Started& started);

// Runs the binary like RunBinary, with its standard output on `out` (a
// device or a pipe the test holds) instead of read back: Outcome::out stays
// empty. SIGPIPE has its default action in the run, as in every run.
Outcome RunBinaryWithOutputOn(int out, const std::string& binary,
                              const std::vector<std::string>& args, const fs::path& dir,
                              const Limits& limits = DefaultLimits());

// Under wine: the Windows binary started by cmd from a batch file whose one
// line is the binary and then `typed`, as a user types it at the prompt, so
// that the program gets the command line as cmd hands it over, wildcards
// and quotes as they were typed; in `dir`, within the default limits.
Outcome RunTypedLine(const std::string& typed, const fs::path& dir);

}  // namespace e2e
