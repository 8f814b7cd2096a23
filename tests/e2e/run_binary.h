// SPDX-License-Identifier: MIT
// Runs the real binary in a fresh temporary directory and reads back what it
// left there.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/read_bytes.h"

namespace e2e {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
};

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

// Every regular file below `root`, by relative path, with its bytes; a
// symbolic link is listed with the bytes "-> target".
std::map<std::string, std::string> Tree(const fs::path& root);

// The binary under test can be swapped from the environment: QM_TEST_BINARY,
// when set, is run instead of the `binary` each caller names, and
// QM_TEST_LAUNCHER, when set, is the command (blank-separated words, such as
// "wine") that runs it.

// The host the binary under test is built for: "windows" for a .exe,
// otherwise "linux".
std::string TestedHost();

// Runs `binary` with `args` in `dir`, standard input closed; as the user
// `uid` when it is not -1 (the caller must be root then).
Outcome RunBinary(const std::string& binary, const std::vector<std::string>& args,
                  const fs::path& dir, int uid = -1);

// Starts the binary like RunBinary without waiting; Finish waits for it.
struct Started {
  int pid;
  int out;  // the read end of its standard output
};
Started Start(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir,
              int uid = -1);
Outcome Finish(const Started& started);

}  // namespace e2e
