// SPDX-License-Identifier: MIT
// The end of the keyed upgrade: "[Programs]" from ProgramTable, and the swap
// of the option file and the scratch file.
#include "keyed/keyed_upgrade.h"
#include "keyed/sections.h"
#include "state/file_names.h"
#include "textio/abort.h"

void CompleteUpgrade() {
  Close(G.CfgFile, Loc::kCloseSectioned);
  if (G.IsV24) {
    RenameFile(G.CfgName, KeptFileName(), Loc::kRenameSectionedToOld);
  } else {
    // The intermediate file of a legacy upgrade; the legacy file is NAME.OLD.
    DeleteFile(G.CfgName, Loc::kDeleteIntermediate);
  }
  for (int slot = kEditorArgs; slot <= kIndexerArgs; ++slot) RewriteMacros(G.ProgramTable[slot]);

  const LongString* P = G.ProgramTable;
  Emit("[Programs]");
  Emit("Editor Editor=<EditorEnv,>", P[kEditorProgram], " ", P[kEditorArgs]);
  Emit("TeXcad TeXcad=<TeXcadEnv,>%r:\\zelta\\texcad.exe ");
  Emit("TeXprg TeX=<TeXEnv,%PBp.LOG>", P[kTeXProgram], " ", P[kTeXArgs]);
  Emit("BigTeXprg BigTeX=<TeXEnv,%PBp.LOG>", P[kTeXProgram], " ", P[kTeXArgs]);
  Emit("BibTeX BibTeX=<BibTeXEnv,%PBp.BLG>%r:\\zelta\\bibtex.exe %Bp");
  Emit("Indexer MakeIndex=<IndexEnv,%PBp.ILG>%r:\\zelta\\makeindx.exe ", P[kIndexerArgs]);
  Emit("Previewer Previewer=<ViewEnv,%Pp%Bnvp.DLG>", P[kPreviewerProgram], " ", P[kPreviewerArgs]);
  Emit("DraftPrinter Draft printer=<DraftEnv,%Pp%Bndp.DLG>", P[kDraftPrinterProgram], " ",
       P[kDraftPrinterArgs]);
  Emit("FinalPrinter Final printer=<FinalEnv,%Pp%Bnfp.DLG>", P[kFinalPrinterProgram], " ",
       P[kFinalPrinterArgs]);
  Emit("MFjob MFjob=<MetaFontEnv,%PBp.MLG>%r:\\zelta\\mfjob.exe ", P[kMFjobArgs]);
  Emit("Shell =<,>#COMSPEC!");

  // The new file is on the disk before it takes the option file's name, and
  // the name is on the disk before the run reports success.
  Commit(G.TmpFile, Loc::kCommitScratchKeyed);
  Close(G.TmpFile, Loc::kCloseScratchKeyed);
  RenameFile(G.TmpFile.name, G.CfgName, Loc::kRenameScratchToKeyed);
  CommitFolder(G.CfgName, Loc::kCommitFolder);
  EndRun(0);
}
