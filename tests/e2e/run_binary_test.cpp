// SPDX-License-Identifier: MIT
// The harness itself: a run that never ends is stopped within its limits,
// fails its test with the reason and leaves nothing behind; what is read back
// is bounded.
#include "e2e/run_binary.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/file_size_limit.h"
#include "support/param_label.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr std::uintmax_t kMiB = std::uintmax_t(1) << 20;

struct Endless {
  const char* label;
  const char* how;  // the stand-in's argument (see endless_writer.cpp)
  // In each row of the table one bound is low enough to be reached before the others, so the
  // reason reported can only be that one.
  Limits limits;
  const char* stopped;  // the reason the run is stopped
  int status;
  bool fillsFile;  // endless.out ends at the size limit
  friend void PrintTo(const Endless& endless, std::ostream* out) { *out << endless.label; }
};

class StandIn : public ::testing::TestWithParam<Endless> {};

// Whether process `pid` is gone, or a zombie waiting for its new parent.
bool Ended(const std::string& pid) {
  // Polls for about two seconds (200 times 10 ms), since a killed process may take a moment to go.
  for (int i = 0; i < 200; ++i) {
    std::string stat = ReadBytes("/proc/" + pid + "/stat");
    // The state letter follows the parenthesised command name, which may itself hold ") ", so the
    // last match counts: in "42 (a) b) Z 1" it leads to 'Z'.
    std::size_t state = stat.rfind(") ");
    if (stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z')) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST_P(StandIn, IsStoppedByItsLimitAndFailsTheTest) {
  if (std::getenv("QM_TEST_BINARY") != nullptr || std::getenv("QM_TEST_LAUNCHER") != nullptr)
    GTEST_SKIP() << "the stand-in is run as it is, not as the binary under test";
  const Endless& endless = GetParam();
  // A stand-in that writes a file would be stopped by the user's limit
  // instead, below its bound.
  if (std::string(endless.how) == "write" || std::string(endless.how) == "ignore")
    QM_SKIP_UNLESS_FILES_MAY_HOLD(endless.limits.fileBytes);
  // Declared outside the block so that the path outlives the TempDir and its removal can be
  // checked.
  fs::path left;
  {
    TempDir dir;
    left = dir.path();
    Outcome outcome;
    // Catches the failure RunBinary adds, so this test passes only if exactly one is added and it
    // holds this text.
    EXPECT_NONFATAL_FAILURE(
        outcome = RunBinary(QM_ENDLESS_WRITER, {endless.how}, dir.path(), -1, endless.limits),
        std::string("was stopped: ") + endless.stopped);

    EXPECT_EQ(endless.stopped, outcome.stopped);
    EXPECT_EQ(endless.status, outcome.status);
    EXPECT_LE(outcome.out.size(), endless.limits.outputBytes);
    // With an error code a missing endless.out does not throw; the size is then the largest
    // uintmax_t, which also fails the equality below.
    std::error_code error;
    auto written = fs::file_size(dir.path() / "endless.out", error);
    if (endless.fillsFile) {
      EXPECT_EQ(endless.limits.fileBytes, written);
    } else if (!error) {
      EXPECT_LE(written, endless.limits.fileBytes);
    }
    // Here the started process exits with 0 by itself, so the status cannot show whether the
    // process it left was killed too. Its pid must be read before the folder goes.
    if (std::string(endless.how) == "detach") {
      EXPECT_TRUE(Ended(ReadBytes(dir.path() / "detached.pid"))) << "the process left behind";
    }
  }
  EXPECT_FALSE(fs::exists(left)) << left;
}

// The order is that of the fields of Limits; the last two are both plain sizes, so swapping them
// would still compile.
Limits Bounded(milliseconds wall, unsigned cpuSeconds, std::uintmax_t fileBytes,
               std::size_t outputBytes) {
  return Limits{wall, cpuSeconds, fileBytes, outputBytes};
}

// "write" serves two rows: with 1 MiB for files and 16 MiB for output the file limit ends it by
// SIGXFSZ, and with the two sizes swapped the output limit kills it.
INSTANTIATE_TEST_SUITE_P(
    Limits, StandIn,
    ::testing::Values(Endless{"file_size", "write",
                              Bounded(milliseconds(10000), 10, kMiB, 16 * kMiB),
                              "file size limit reached (1 MiB)", 128 + SIGXFSZ, true},
                      Endless{"file_size_ignored", "ignore",
                              Bounded(milliseconds(10000), 10, kMiB, kMiB),
                              "file size limit reached (1 MiB) by endless.out", 101, true},
                      Endless{"output", "write", Bounded(milliseconds(10000), 10, 16 * kMiB, kMiB),
                              "standard output larger than 1 MiB", 128 + SIGKILL, false},
                      Endless{"wall_clock", "sleep", Bounded(milliseconds(1000), 10, kMiB, kMiB),
                              "killed after 1 s wall clock", 128 + SIGKILL, false},
                      Endless{"cpu_time", "spin", Bounded(milliseconds(30000), 1, kMiB, kMiB),
                              "CPU time limit reached (1 s)", 128 + SIGXCPU, false},
                      Endless{"left_behind", "detach", Bounded(milliseconds(1500), 10, kMiB, kMiB),
                              "killed after 1.5 s wall clock", 0, false}),
    testing_host::ByLabel());

// The bound is inclusive: 2048 bytes pass at 2048 and throw at 2047.
TEST(ReadBack, AFileLargerThanTheBoundIsRefusedWithItsName) {
  TempDir dir;
  WriteBytes(dir.path() / "big", std::string(2048, 'b'));
  EXPECT_EQ(2048u, ReadBytes(dir.path() / "big", 2048).size());
  try {
    ReadBytes(dir.path() / "big", 2047);
    ADD_FAILURE() << "read back beyond the bound";
  } catch (const std::length_error& error) {
    EXPECT_EQ(
        (dir.path() / "big").string() + " holds more than 2047 bytes, more than a test reads back",
        error.what());
  }
}

// The bound covers the sum: each file of 1024 bytes is well below 2047, but together they hold
// 2048.
TEST(ReadBack, ATreeLargerThanTheBoundIsRefused) {
  TempDir dir;
  WriteBytes(dir.path() / "a", std::string(1024, 'a'));
  WriteBytes(dir.path() / "b", std::string(1024, 'b'));
  EXPECT_EQ(2u, Tree(dir.path(), 2048).size());
  EXPECT_THROW(Tree(dir.path(), 2047), std::length_error);
}

}  // namespace
}  // namespace e2e
