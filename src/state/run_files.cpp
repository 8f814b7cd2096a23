// SPDX-License-Identifier: MIT
// The run's renames and delete: the option file kept or retired, the scratch file put in its place.
#include "state/run_files.h"

#include "state/file_names.h"

void KeepAsOld(Loc loc) {
  RenameFile(G.CfgName, KeptFileName(), loc);
}

void PutScratchInPlace(const ScratchSteps& steps) {
  // On the disk before it takes the name, so that a power cut never leaves
  // the name on a file that is not whole.
  Commit(G.TmpFile, steps.commit);
  Close(G.TmpFile, steps.close);
  RenameFile(G.TmpFile.name, G.CfgName, steps.rename);
}

void RetireInput() {
  Close(G.CfgFile, Loc::kCloseSectioned);
  if (G.IsV24) {
    KeepAsOld(Loc::kRenameSectionedToOld);
  } else {
    // The legacy file is NAME.OLD already.
    DeleteFile(G.CfgName, Loc::kDeleteIntermediate);
  }
}
