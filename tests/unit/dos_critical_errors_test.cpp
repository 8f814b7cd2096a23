// SPDX-License-Identifier: MIT
// Every critical error the DOS host can meet, by its code from the int 24h
// handler and by the number DOS gives for it in AX, becomes the number of
// the table: 150 write-protected disk up to 162 general failure.
#include <gtest/gtest.h>

#include "host/dos/dos_rules.h"
#include "host/host.h"

namespace {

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

TEST(DosCriticalErrors, EachCodeFromTheHandlerGivesItsNumber) {
  for (const CriticalError& row : kTable) {
    for (unsigned high : {0x0000u, 0x0100u, 0xFF00u}) {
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

}  // namespace
