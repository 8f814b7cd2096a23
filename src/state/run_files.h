// SPDX-License-Identifier: MIT
// The run's files change only here: the scratch file is created and put in
// place under the option file's name, and the option file is kept as
// NAME.OLD or, as the intermediate file of a legacy upgrade, deleted. The
// stages call down to it at the points where the run changes files; the
// names are those of state/file_names.h.
#pragma once

#include "host/host.h"
#include "state/file_names.h"
#include "state/file_system.h"
#include "state/run_state.h"
#include "textio/text_file.h"

// Opens the folder of the run's files, telling the host their names
// (Host::OpenFolder), where the run then works; failing to open it is
// failing to open the option file. Gives the DOS error number, 0 on success.
inline int OpenRunFolder() {
#if defined(QM_OPTIONS)
  PathString kept = KeptFileName();
  return host::Current().OpenFolder(G.CfgName, {G.Dir.view(), kept.view(), G.TmpFile.name.view()});
#else
  // The DOS program's and the page's hosts work by name alone.
  return 0;
#endif
}

// Creates the scratch file, or empties the one that is there, owned like
// the option file, which is open.
inline void CreateScratch(Loc loc) {
  Create(G.TmpFile, G.CfgFile, loc);
}

// The option file, closed, is kept as NAME.OLD. An existing NAME.OLD stops
// the run here, with the option file still under its own name.
void KeepAsOld(Loc loc);

// The fixed locations of the three steps that put a finished scratch file
// in place, one set for each stage that writes one.
struct ScratchSteps {
  Loc commit;
  Loc close;
  Loc rename;
};

// The scratch file is complete: it goes on the disk, is closed and takes
// the option file's name, which nothing holds at that moment.
void PutScratchInPlace(const ScratchSteps& steps);

// At the end of the input the option file makes way for the new file: it
// is closed, then kept as NAME.OLD (a sectioned input) or deleted (the
// intermediate file of a legacy upgrade, whose legacy file is NAME.OLD).
void RetireInput();

// The renames and the delete of the run are on the disk before it reports
// success.
inline void CommitRenames() {
  CommitFolder(G.CfgName, Loc::kCommitFolder);
}
