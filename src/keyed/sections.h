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

// At the end of the input: the option file is kept as NAME.OLD, or the
// intermediate file of a legacy upgrade is deleted.
void SetInputAside();
// "[Programs]", from ProgramTable with its argument lists' macros rewritten.
void WritePrograms();

// A program path or argument list, into its ProgramTable slot.
inline void ReadSlot(Slot slot) {
  ReadLine(G.CfgFile, G.ProgramTable[slot], kSlotCapacity);
}
