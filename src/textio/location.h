// SPDX-License-Identifier: MIT
// The location shown in a runtime-error line: one fixed value for each file
// operation of the run, so that the line tells which step failed. The
// high word names the stage (1 driver, 2 legacy upgrade, 3 keyed upgrade),
// the low word the step. A read or write that fails reports the location of
// the open or create that began the stream it belongs to; a write that only
// reaches the disk when the file is closed reports the close.
//
// The codes never change: they are printed in runtime-error lines that
// users and their scripts match. A new step takes a new code, a step that
// goes keeps its code unused, and a step that moves keeps the code it has.
#pragma once

#include <cstdint>

enum class Loc : std::uint32_t {
  kNone = 0,  // a file that is not open

  // Driver.
  kWriteStdout = 0x0001'0001,        // any message line
  kOpenOptionFile = 0x0001'0010,     // guarded; reading the first line
  kCloseNotOption = 0x0001'0020,     // before status 2
  kCloseAlreadyKeyed = 0x0001'0030,  // before status 1

  // Legacy upgrade, first and second pass.
  kCloseLegacyScan = 0x0002'0010,
  kReopenLegacy = 0x0002'0020,
  kCreateScratchLegacy = 0x0002'0030,
  kCloseLegacy = 0x0002'0040,
  // Legacy upgrade, environment defaults and companion files.
  kRenameLegacyToOld = 0x0002'0050,
  kOpenColourFile = 0x0002'0060,  // guarded; reading the colours
  kCloseColourFile = 0x0002'0070,
  kOpenKeyFile = 0x0002'0080,  // guarded; reading the key macros
  kCloseKeyFile = 0x0002'0090,
  kCommitScratchLegacy = 0x0002'00D0,
  kCloseScratchLegacy = 0x0002'00A0,
  kRenameScratchToSectioned = 0x0002'00B0,
  kOpenSectioned = 0x0002'00C0,

  // Keyed upgrade.
  kCreateScratchKeyed = 0x0003'0010,
  kReopenSectioned = 0x0003'0020,
  kCloseSectioned = 0x0003'0030,
  kRenameSectionedToOld = 0x0003'0040,
  kDeleteIntermediate = 0x0003'0050,
  kFormatTable = 0x0003'0080,  // no memory left for one more format entry
  kCommitScratchKeyed = 0x0003'0090,
  kCloseScratchKeyed = 0x0003'0060,
  kRenameScratchToKeyed = 0x0003'0070,
  kCommitFolder = 0x0003'00A0,
};
