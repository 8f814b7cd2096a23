// SPDX-License-Identifier: MIT
// The run's state: the one set of variables every stage reads and writes in
// turn.
#pragma once

#include <cstddef>

#include "textio/bounded.h"
#include "textio/text_file.h"

// The folder part of the option file's name, kept whole up to the host's
// limit; a program path read from an option file is a DOS path, split with
// the DOS capacity on every host.
using DirString = Bounded<host::kMaxFolder>;
using DosDirString = Bounded<67>;
using NameString = Bounded<8>;
using ExtString = Bounded<4>;

// ProgramTable slots.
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

// Program paths and argument lists are read with this capacity.
inline constexpr std::size_t kSlotCapacity = 79;

// The entries of one "[Formats]" section, as many as memory holds: the one
// part of the state that grows with the input.
struct FormatList {
  ShortString* entries = nullptr;  // memory the host gives
  std::size_t count = 0;
  std::size_t room = 0;
};

// Every member starts as zero (the drive letter is set when the run
// starts), so that the state needs no bytes of its own in the program file.
struct RunState {
  // The option file's name and its parts, set once when the run starts.
  PathString CfgName;
  DirString Dir;
  NameString Name;
  ExtString Ext;
  TextFile CfgFile;
  TextFile TmpFile;
  LongString Line;
  bool IsV24 = false;
  bool V23Layout = false;
  bool HasDvips = false;
  char DriveLetter = 0;
  ShortString DvipsConfig;
  // Read with capacity 79; the argument lists grow to at most 105 characters
  // when their macros are rewritten.
  LongString ProgramTable[kSlots];
  FormatList FormatTable;
};

extern RunState G;

// The next line of the file being converted, into Line.
inline void ReadNext() {
  ReadLine(G.CfgFile, G.Line);
}

// One line of the file being written.
template <typename... Parts>
void Emit(const Parts&... parts) {
  WriteLine(G.TmpFile, parts...);
}

// Empties every variable, as at the start of the process.
void ResetRunState();

// Empties the format table; its memory is kept for the next section.
void ClearFormats();
// One more format entry; a run that has no memory left for it ends with
// the runtime error of a heap overflow.
void AddFormat(std::string_view entry);
