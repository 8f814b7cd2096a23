// SPDX-License-Identifier: MIT
// The run's state: the one set of variables every stage reads and writes in
// turn, grouped by the part of the run that owns it (the run's files, the
// legacy stage, the keyed stage). Each field says who sets it and who reads
// it. The stages' line helpers are in state/stage_lines.h.
#pragma once

#include <cstddef>

#include "state/diagnostics.h"
#include "textio/bounded.h"
#include "textio/text_file.h"

// The folder part of the option file's name, kept whole up to the host's
// limit; a program path read from an option file is a DOS path, split with
// the DOS capacity on every host.
using DirString = Bounded<host::kMaxFolder>;
using DosDirString = Bounded<67>;
using NameString = Bounded<8>;
using ExtString = Bounded<4>;

// The entries of one "[Formats]" section, as many as memory holds: the one
// part of the state that grows with the input (keyed/list_sections.cpp
// grows it).
struct FormatList {
  ShortString* entries = nullptr;  // memory the host gives
  std::size_t count = 0;
  std::size_t room = 0;
};

// The slots of ProgramTable, which keyed/program_table.h names.
inline constexpr std::size_t kProgramSlots = 12;

// Every member of the run's state but its two files, which are reset by
// their own rule (ForgetFile): what is added here is reset with the rest.
struct RunValues {
  // Both stages. The line last read: set by every read of the file being
  // converted (ReadNext); read by the stage that read it. After each
  // section handler of the keyed stage it holds the next section's header.
  LongString Line;

  // The run's files. Set by the driver when it names them (NameFiles),
  // from the name as typed; read by state/file_names.h, which builds the
  // other names from Dir, Name and Ext, and by the diagnostics.
  PathString CfgName;  // Dir Name Ext; also read by state/run_files.h
  DirString Dir;
  NameString Name;
  ExtString Ext;
  // Set by the driver's recognition of the first line; read by the driver
  // (the legacy stage runs when it is not set) and by state/run_files.h
  // (the input is kept as NAME.OLD when set, deleted when not).
  bool IsV24 = false;
#if defined(QM_OPTIONS)
  // Set by the driver as it reads the first line (NoteLayout); read by
  // the outcome of the run, for the report of -v.
  Layout Found = Layout::kUnknown;
#endif

  // The legacy stage's. Set by its first pass (ScanLegacyFile).
  bool V23Layout = false;   // read by its second pass and the run's outcome (-v)
  bool HasDvips = false;    // read by its second pass and "<FinalEnv>"
  char DriveLetter = 0;     // read by its second pass, "[Directories]"
  ShortString DvipsConfig;  // read by its second pass and "<FinalEnv>"

  // The keyed stage's. Filled by the section handlers (ReadSlot), read and
  // lengthened by WritePrograms: the argument lists grow to at most 105
  // characters when their macros are rewritten.
  LongString ProgramTable[kProgramSlots];
  // Filled and read by HandleFormats, one section at a time.
  FormatList FormatTable;
};

// Every member starts as zero, so that the state needs no bytes of its own
// in the program file.
struct RunState : RunValues {
  // The run's files, named by the driver (NameFiles).
  // Opened by the driver, read by the driver and each stage in turn (the
  // legacy stage also reads the companion files through it, then opens it
  // on the sectioned file); closed, kept as NAME.OLD or deleted by
  // state/run_files.h.
  TextFile CfgFile;
  // Created, put on the disk and moved to CfgName by state/run_files.h for
  // each stage, which writes it (Emit).
  TextFile TmpFile;
};

extern RunState G;

#if defined(QM_OPTIONS)
// Empties every variable, as at the start of the process, for the next run
// of a process that runs several (RunOnce); the memory of the format table
// goes back to the host. The DOS program and the page's module run once.
void ResetRunState();
#endif
