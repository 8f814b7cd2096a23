// SPDX-License-Identifier: MIT
// ProgramTable, the program paths and argument lists that the keyed stage
// gathers from several sections and writes out in "[Programs]".
#pragma once

#include <cstddef>

#include "state/run_state.h"
#include "textio/text_file.h"

enum Slot {
  kEditorProgram = 0,
  kTeXProgram = 1,
  kPreviewerProgram = 2,
  kDraftPrinterProgram = 3,
  kFinalPrinterProgram = 4,
  kEditorArgs = 5,
  kTeXArgs = 6,
  kPreviewerArgs = 7,
  kDraftPrinterArgs = 8,
  kFinalPrinterArgs = 9,
  kMFjobArgs = 10,
  kIndexerArgs = 11,
  kSlots = 12,
};
static_assert(kSlots == kProgramSlots, "the run's state holds every slot");

// Program paths and argument lists are read with this capacity.
inline constexpr std::size_t kSlotCapacity = 79;

// A program path or argument list, into its ProgramTable slot.
inline void ReadSlot(Slot slot) {
  ReadLine(G.CfgFile, G.ProgramTable[slot], kSlotCapacity);
}

// "[Programs]", from ProgramTable with its argument lists' macros rewritten.
void WritePrograms();
