// SPDX-License-Identifier: MIT
// Faults on DOS, over a DOS in memory (support/memory_dos.h): the error
// numbers the DOS host gives, tested here alone, and a drive that loses
// what it was given to write. Every critical error the DOS host can meet,
// by its code from the int 24h handler and by the number DOS gives for it in
// AX, becomes the number of the table: 150 write-protected disk up to 162
// general failure; any other number DOS gives comes as it is. A run on a
// drive that stores less than it was given never ends in success.
#include <gtest/gtest.h>

#include <string>

#include "host/dos/dos_rules.h"
#include "host/host.h"
#include "support/memory_dos.h"
#include "support/whole_runs.h"

namespace {

using testing_host::DosWith;
using testing_host::LastLineStartsWith;
using testing_host::MemoryDos;
using testing_host::RunDos;

struct CriticalError {
  unsigned code;  // the critical-error code, DI's low byte
  int error;      // the run's error number
};

constexpr CriticalError kTable[] = {
    {0, 150},   // write-protected disk
    {1, 151},   // unknown unit
    {2, 152},   // drive not ready
    {3, 153},   // unknown command
    {4, 154},   // data error (CRC)
    {5, 155},   // bad request length
    {6, 156},   // seek error
    {7, 157},   // unknown media type
    {8, 158},   // sector not found
    {9, 159},   // printer out of paper
    {10, 160},  // write fault
    {11, 161},  // read fault
    {12, 162},  // general failure, the last code
};

// The numbers of the table that the hosts and the core name.
static_assert(kTable[0].error == host::kWriteProtected);
static_assert(kTable[2].error == host::kDriveNotReady);
static_assert(kTable[4].error == host::kDataError);
static_assert(kTable[12].error == host::kGeneralFailure);

TEST(DosCriticalErrors, EachCodeFromTheHandlerGivesItsNumber) {
  for (const CriticalError& row : kTable) {
    for (unsigned high : {0x0000u, 0x0100u, 0xA700u, 0xFF00u}) {
      EXPECT_EQ(row.error, host::DosError(0x53, true, high | row.code))
          << "code " << row.code << ", DI high byte " << (high >> 8);
      // AX holds whatever the failed function left there.
      EXPECT_EQ(row.error, host::DosError(0x05, true, high | row.code)) << "code " << row.code;
    }
  }
}

TEST(DosCriticalErrors, ACodeBeyondTheTableIsAGeneralFailure) {
  for (unsigned code : {13u, 14u, 15u, 0x7Fu, 0x80u, 0xFEu, 0xFFu})
    EXPECT_EQ(host::kGeneralFailure, host::DosError(0x53, true, code)) << "code " << code;
}

// Without the handler's code, DOS numbers the critical errors 13h to 1Fh:
// 13h + the code.
TEST(DosCriticalErrors, EachNumberDosGivesForOneGivesItsNumber) {
  for (const CriticalError& row : kTable) {
    unsigned ax = 0x13 + row.code;
    EXPECT_EQ(row.error, host::DosError(ax, false, 0)) << "AX " << ax;
    EXPECT_EQ(row.error, host::DosError(ax, false, 0xFFFF)) << "AX " << ax << ", DI unused";
  }
}

TEST(DosCriticalErrors, TheNumbersAroundThemComeAsTheyAre) {
  EXPECT_EQ(0x12, host::DosError(0x12, false, 0));  // no more files
  EXPECT_EQ(0x20, host::DosError(0x20, false, 0));  // sharing violation
  EXPECT_EQ(0x21, host::DosError(0x21, false, 0));  // lock violation
  // Fail on int 24h without a recorded code.
  EXPECT_EQ(host::kGeneralFailure, host::DosError(0x53, false, 0));
}

// The plain DOS errors the hosts meet most, whatever DI holds.
TEST(DosCriticalErrors, APlainErrorComesAsItIs) {
  for (int error : {host::kFileNotFound, host::kPathNotFound, host::kTooManyOpenFiles,
                    host::kAccessDenied, 32 /* sharing violation */}) {
    EXPECT_EQ(error, host::DosError(unsigned(error), false, 0)) << "AX " << error;
    EXPECT_EQ(error, host::DosError(unsigned(error), false, 0x0002)) << "AX " << error;
  }
}

// Every room from none to enough, in steps: a run that ends with status 0
// leaves the whole new file; any other run ends with runtime error 101 and
// leaves no cut file under the option file's name, only the scratch file.
TEST(DosHostTest, ADriveThatLosesWritesNeverEndsInSuccess) {
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(30000)) {
    MemoryDos roomy = DosWith(run);
    ASSERT_EQ(0, RunDos(roomy)) << run.label << ": " << roomy.out;
    const std::string upgraded = roomy.files.at("C:\\SHELL\\MY.CFG").data;
    // The intermediate file of a legacy upgrade, as complete as it is deleted.
    const std::string intermediate = roomy.deleted.empty() ? "" : roomy.deleted[0];
    std::size_t full = upgraded.size() + intermediate.size();
    int failed = 0;
    for (std::size_t room = 0; room <= full; room += 97) {
      MemoryDos dos = DosWith(run);
      dos.room = room;
      int status = RunDos(dos);
      std::string where = std::string(run.label) + ", room " + std::to_string(room);
      EXPECT_EQ(run.files.at("MY.CFG"), dos.files.at("C:\\SHELL\\MY.OLD").data) << where;
      auto cfg = dos.files.find("C:\\SHELL\\MY.CFG");
      if (status == 0) {
        ASSERT_NE(dos.files.end(), cfg) << where;
        EXPECT_EQ(upgraded, cfg->second.data) << where;
        EXPECT_EQ(roomy.out, dos.out) << where;
        continue;
      }
      ++failed;
      EXPECT_EQ(host::kDiskWriteError, status) << where;
      EXPECT_TRUE(LastLineStartsWith(dos.out, "Runtime error 101 at ")) << where << ": " << dos.out;
      EXPECT_TRUE(dos.files.count("C:\\SHELL\\UPGRADE.TMP")) << where;
      if (cfg != dos.files.end()) {
        EXPECT_EQ(intermediate, cfg->second.data) << where;
      }
    }
    EXPECT_GT(failed, 0) << run.label;
  }
}

}  // namespace
