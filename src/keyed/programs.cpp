// SPDX-License-Identifier: MIT
// The end of the keyed upgrade: the input makes way for the new file, and
// "[Programs]" is written from ProgramTable.
#include "keyed/keyed_upgrade.h"
#include "keyed/sections.h"
#include "state/file_names.h"
#include "textio/abort.h"
#include "textio/file_system.h"

void SetInputAside() {
  Close(G.CfgFile, Loc::kCloseSectioned);
  if (G.IsV24) {
    RenameFile(G.CfgName, KeptFileName(), Loc::kRenameSectionedToOld);
  } else {
    // The intermediate file of a legacy upgrade; the legacy file is NAME.OLD.
    DeleteFile(G.CfgName, Loc::kDeleteIntermediate);
  }
}

void WritePrograms() {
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
}
