// SPDX-License-Identifier: MIT
// Standard output, by the real binary, where a case folder cannot hold it
// (every case folder holds the run's standard output, byte for byte): on a
// full device a message that cannot be written ends the run with the error
// of that write, and on a closed pipe with general failure, not a signal.
// The names shown, control characters and closed standard descriptors are
// held by output_linux_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"

namespace e2e {
namespace {

const std::string kKeyed = "[Quillmar V2.5]\r\n[Video]\r\nMouseDoubleDelay=8\r\n";

using StandardOutput = LinuxHost;

// The message of a run that ends with status 1 cannot be written: the run
// ends with the error of that write instead.
TEST_F(StandardOutput, OnAFullDeviceEndsTheRunWithDiskFull) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kKeyed);
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);

  Outcome outcome = RunBinaryWithOutputOn(full, QM_BINARY, {"MY"}, dir.path());
  close(full);

  EXPECT_EQ(101, outcome.status);
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kKeyed}}), Tree(dir.path()));
}

TEST_F(StandardOutput, OnAClosedPipeEndsTheRunWithGeneralFailureNotASignal) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", kKeyed);
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  close(pipeFds[0]);  // nobody reads

  Outcome outcome = RunBinaryWithOutputOn(pipeFds[1], QM_BINARY, {"MY"}, dir.path());
  close(pipeFds[1]);

  EXPECT_EQ(162, outcome.status);
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kKeyed}}), Tree(dir.path()));
}

}  // namespace
}  // namespace e2e
