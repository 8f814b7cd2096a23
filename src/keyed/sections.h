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

// "[Programs]", from ProgramTable with its argument lists' macros rewritten.
void WritePrograms();

// A program path or argument list, into its ProgramTable slot.
inline void ReadSlot(Slot slot) {
  ReadLine(G.CfgFile, G.ProgramTable[slot], kSlotCapacity);
}
