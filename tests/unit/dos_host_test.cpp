// SPDX-License-Identifier: MIT
// The rules of the DOS host that DOSBox cannot show: critical errors (a
// write-protected disk, a drive that is not ready), and the true names that
// keep the scratch file from being the option file. Also where the command
// tail lies in the PSP, and the arena behind Resize.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/dos_rules.h"
#include "host/host.h"

namespace {

struct FailedCall {
  unsigned ax;
  bool critical;
  unsigned di;
  int error;
};

TEST(DosHostTest, FailedCallsGiveTheirErrorNumbers) {
  const FailedCall cases[] = {
      // Plain DOS errors come as they are.
      {2, false, 0, host::kFileNotFound},
      {3, false, 0, host::kPathNotFound},
      {4, false, 0, host::kTooManyOpenFiles},
      {5, false, 0, host::kAccessDenied},  // also creating over a read-only file
      {32, false, 0, 32},                  // sharing violation
      // A critical error answered with "fail": 150 + its code from DI's
      // low byte, whatever AX and DI's high byte hold.
      {0x53, true, 0x0000, host::kWriteProtected},
      {0x53, true, 0x0001, 151},  // unknown unit
      {0x53, true, 0x0002, host::kDriveNotReady},
      {0x53, true, 0x0004, host::kDataError},
      {0x53, true, 0x000A, 160},  // write fault
      {0x53, true, 0x000C, host::kGeneralFailure},
      {0x53, true, 0xA702, host::kDriveNotReady},
      {5, true, 0x0000, host::kWriteProtected},
      {0x53, true, 0x000F, host::kGeneralFailure},  // invalid disk change
      // The critical errors as DOS numbers them, when no code was recorded.
      {0x13, false, 0, host::kWriteProtected},
      {0x15, false, 0, host::kDriveNotReady},
      {0x17, false, 0, host::kDataError},
      {0x1F, false, 0, host::kGeneralFailure},
      {0x53, false, 0, host::kGeneralFailure},
  };
  for (const FailedCall& c : cases) {
    EXPECT_EQ(c.error, host::DosError(c.ax, c.critical, c.di))
        << "AX " << c.ax << " critical " << c.critical << " DI " << c.di;
  }
}

TEST(DosHostTest, TrueNamesMatchOnlyTheSameFile) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\ZELTA\\QUILLMAR.CFG", "C:\\ZELTA\\QUILLMAR.CFG", true},
      {"C:\\ZELTA\\QUILLMAR.CFG", "c:\\zelta\\quillmar.cfg", true},  // a redirector's case
      {"C:\\ZELTA\\UPGRADE.TMP", "C:\\ZELTA\\QUILLMAR.CFG", false},
      {"C:\\ZELTA\\UPGRADE.TMP", "D:\\ZELTA\\UPGRADE.TMP", false},
      {"C:\\ZELTA\\UPGRADE.TM", "C:\\ZELTA\\UPGRADE.TMP", false},
      {"C:\\ZELTA\\UPGRADE.TMP", "C:\\ZELTA\\UPGRADE.TM", false},
      {"\\\\SERVER\\TEX\\UPGRADE.TMP", "\\\\SERVER\\TEX\\UPGRADE.TMP", true},
      {"C:\\\x84RGER.CFG",
       "C:\\\x8E"
       "RGER.CFG",
       false},  // bytes above 7Fh exactly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, host::SameTrueName(c.a, c.b)) << c.a << " " << c.b;
  }
}

TEST(DosHostTest, CommandTailIsTheRawTailOfThePsp) {
  unsigned char psp[0x80] = {};
  const char tail[] = "  C:\\ZELTA\\QUILLMAR\tX\r";
  psp[0] = sizeof tail - 2;  // the CR does not count
  std::memcpy(psp + 1, tail, sizeof tail - 1);
  EXPECT_EQ("  C:\\ZELTA\\QUILLMAR\tX", host::PspTail(psp));

  unsigned char empty[0x80] = {0, '\r'};
  EXPECT_EQ("", host::PspTail(empty));

  // A length past the PSP's 127 bytes is cut to them.
  unsigned char damaged[0x80];
  std::memset(damaged, 'A', sizeof damaged);
  damaged[0] = 0xFF;
  EXPECT_EQ(std::string(0x7F, 'A'), host::PspTail(damaged));
}

TEST(DosHostTest, ArenaGrowsInPlaceAndRefusesWhatDoesNotFit) {
  unsigned char memory[1000];
  host::Arena arena(memory, sizeof memory);

  void* block = arena.Resize(nullptr, 100);
  ASSERT_EQ(memory, block);
  std::memset(block, 'x', 100);
  EXPECT_EQ(memory, arena.Resize(block, 1000));  // all of it, in place
  EXPECT_EQ('x', memory[99]);

  EXPECT_EQ(nullptr, arena.Resize(block, 1001));  // too large: the block stays
  EXPECT_EQ(memory, arena.Resize(block, 500));
  EXPECT_EQ(nullptr, arena.Resize(nullptr, 10));     // only one block
  EXPECT_EQ(nullptr, arena.Resize(memory + 1, 10));  // not the block
  EXPECT_EQ(nullptr, arena.Resize(block, 0));        // released
  EXPECT_EQ(nullptr, arena.Resize(block, 10));       // gone
  EXPECT_EQ(memory, arena.Resize(nullptr, 10));      // and given anew

  host::Arena none;
  EXPECT_EQ(nullptr, none.Resize(nullptr, 1));
}

}  // namespace
