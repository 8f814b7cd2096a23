// SPDX-License-Identifier: MIT
// The section handlers. Each is entered with Line holding its section header
// and returns with Line holding the line after its section.
#pragma once

#include "state/run_state.h"

void HandleTools();
void HandleDirectories();
void HandleVideo();
void HandleMouse();
void HandleNames();
void HandleOutput();
void HandleFormats();
void HandleEnvironments();
void HandleEditor();

// Writes "[Programs]" from ProgramTable and swaps the new file into place.
[[noreturn]] void CompleteUpgrade();

// A program path or argument list, into its ProgramTable slot.
inline void ReadSlot(Slot slot) {
  ReadLine(G.CfgFile, G.ProgramTable[slot], kSlotCapacity);
}
