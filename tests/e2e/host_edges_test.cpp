// SPDX-License-Identifier: MIT
// Runs of the real binary that a case folder cannot hold: a new file of a
// megabyte, standard output on a full device or a closed pipe, an absolute
// name, an option file that fails to read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/run_binary.h"
#include "support/file_size_limit.h"
#include "support/tool_lines.h"

namespace e2e {
namespace {

const std::string kKeyed = "[Quillmar V2.5]\r\n[Video]\r\nMouseDoubleDelay=8\r\n";

class LinuxHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestedHost() != "linux") GTEST_SKIP() << "Linux devices, pipes and names";
  }
};

// A megabyte and one byte: more than any write buffer of a power of two up
// to a megabyte, and one byte past a multiple of it.
TEST(LargeFile, EveryByteOfANewFileOfAMegabyteReachesTheDisk) {
  const fs::path folder = case_folder::Named("v24-tools-to-eof");
  std::string input = case_folder::InFile(folder, "MY.CFG");
  std::string expected = case_folder::OutFile(folder, "MY.CFG");
  const std::size_t size = (std::size_t(1) << 20) + 1;
  std::vector<std::string> tools = testing_host::ToolLinesTaking(size - expected.size());
  input.insert(input.find("[Tools]\r\n") + 9, testing_host::AsInput(tools));
  expected.insert(expected.find("[Programs]\r\n") + 12, testing_host::AsToolOutput(tools));
  ASSERT_EQ(size, expected.size());
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::max(input.size(), expected.size()));
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  std::map<std::string, std::string> tree = Tree(dir.path());
  EXPECT_EQ(2u, tree.size());
  EXPECT_EQ(size, tree["MY.CFG"].size());
  EXPECT_TRUE(expected == tree["MY.CFG"]);  // too long to show
  EXPECT_TRUE(input == tree["MY.OLD"]);
}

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

using Names = LinuxHost;

// An absolute name, typed in another case than the files on disk, run from
// another folder: the files found and made are the ones in that folder, and
// keep the option file's spelling.
TEST_F(Names, AnAbsoluteNameIsUpgradedInItsFolder) {
  const fs::path folder = case_folder::Named("drv-name-default-ext");
  const std::string input = case_folder::InFile(folder, "MY.CFG");
  TempDir dir;
  fs::create_directories(dir.path() / "SUB" / "RUN");
  WriteBytes(dir.path() / "SUB" / "MY.CFG", input);
  std::string name = (dir.path() / "sub" / "my").string();

  Outcome outcome = RunBinary(QM_BINARY, {name}, dir.path() / "SUB" / "RUN");

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  std::map<std::string, std::string> expected = {
      {"SUB/MY.OLD", input}, {"SUB/MY.CFG", case_folder::OutFile(folder, "MY.CFG")}};
  EXPECT_EQ(expected, Tree(dir.path()));
}

using ReadError = LinuxHost;

// Reading the memory of a process at address 0 fails with an I/O error:
// the first read of the option file fails as on a bad disk.
TEST_F(ReadError, EndsTheRunWithDataError) {
  TempDir dir;
  fs::create_symlink("/proc/self/mem", dir.path() / "MY.CFG");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ("Runtime error 154 at ", outcome.out.substr(0, 21));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", "-> /proc/self/mem"}}),
            Tree(dir.path()));
}

}  // namespace
}  // namespace e2e
