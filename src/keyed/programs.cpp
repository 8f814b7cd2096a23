// SPDX-License-Identifier: MIT
// "[Programs]", the last section of the keyed file, written from
// ProgramTable once the argument lists' macros are rewritten.
#include "keyed/keyed_upgrade.h"
#include "keyed/program_table.h"
#include "state/stage_lines.h"

// Rewrites the argument lists in place, then emits the section with the table's paths and
// arguments set into fixed text. It must run only once, after the section handlers have filled the
// slots: a second pass would turn %nep, made from %nl, into %nepp.
void WritePrograms() {
  // Slots 5 to 11 only; the program paths in 0 to 4 keep any "%" as read.
  for (int slot = kEditorArgs; slot <= kIndexerArgs; ++slot) RewriteMacros(G.ProgramTable[slot]);

  const LongString* P = G.ProgramTable;
  Emit("[Programs]");
  Emit("Editor Editor=<EditorEnv,>", P[kEditorProgram], " ", P[kEditorArgs]);
  Emit("TeXcad TeXcad=<TeXcadEnv,>%r:\\zelta\\texcad.exe ");
  Emit("TeXprg TeX=<TeXEnv,%PBp.LOG>", P[kTeXProgram], " ", P[kTeXArgs]);
  // Shares both slots with the TeX entry above.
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
