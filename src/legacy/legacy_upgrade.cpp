// SPDX-License-Identifier: MIT
// The legacy layout, one value per line with no labels, rewritten into the
// sections "[Directories]" to "[Output]" of the sectioned layout.
#include "legacy/legacy_upgrade.h"

#include <string_view>

#include "state/diagnostics.h"
#include "state/run_files.h"
#include "state/run_state.h"
#include "state/split_path.h"
#include "state/stage_lines.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"

namespace {

// The lines of the legacy layout that the upgrade counts by, numbered from
// 1 as in a version 2.1 or 2.2 file. The version 2.3 variant has one line
// more, the drive letter, as line 8, and every later line one further down.
constexpr int kDirectoryLists = 6;   // lines 2 to 7, after the path list
constexpr int kDriveLine = 8;        // the drive letter of the version 2.3 variant
constexpr int kTeXProgramLine = 10;  // its drive is the drive letter of 2.1 and 2.2
constexpr int kDvipsConfigLine = 25;
// "[Names]" 1 to 5 are copied: the editor program, the internal-editor
// switch, the TeX, previewer and printer programs.
constexpr int kNamesCopied = 5;

void CopyLine() {
  ReadNext();
  Emit(G.Line);
}

// X, a blank when X is not empty, and T, cut at 255 characters.
LongString Extend(std::string_view X, std::string_view T) {
#if defined(QM_OPTIONS)
  DiagnoseComposedCut(X.size() + (X.empty() ? 0 : 1) + T.size());
#endif
  LongString extended = X;
  if (!extended.empty()) extended.Append(' ');
  extended.Append(T);
  return extended;
}

#if defined(QM_OPTIONS)
// The lines of the file the first pass has found, from line 1, which
// recognition read; the lines past its end read as empty.
int linesFound = 1;
#endif

// The next line of the first pass, into Line or skipped.
template <bool keep = true>
void ScanNext() {
#if defined(QM_OPTIONS)
  if (!AtEof(G.CfgFile)) ++linesFound;
  G.CfgFile.quiet = true;  // the second pass reads the line again, and tells its cut
#endif
  if constexpr (keep)
    ReadNext();
  else
    SkipLine(G.CfgFile);
#if defined(QM_OPTIONS)
  G.CfgFile.quiet = false;
#endif
}

// The first pass: the version 2.3 variant, the drive letter and the dvips
// configuration. It starts after line 1, where recognition stopped.
void ScanLegacyFile() {
#if defined(QM_OPTIONS)
  linesFound = 1;
  G.CfgFile.lines = 1;  // read by recognition
#endif
  for (int line = 2; line <= kDriveLine; ++line) ScanNext();
  G.V23Layout = G.Line.size() == 1;
  if (G.V23Layout) {
    G.DriveLetter = G.Line[0];
    ScanNext<false>();  // the lines below are counted one further down
    WriteMessage(ShownName(G.CfgName), " is assumed to have Quillmar V2.3-config format");
  }
  for (int line = kDriveLine + 1; line <= kTeXProgramLine; ++line) ScanNext();
  if (!G.V23Layout) {
    // The TeX program: its drive, as written.
    G.DriveLetter = G.Line.size() >= 2 && G.Line[1] == ':' ? G.Line[0] : 'C';
  }
  for (int line = kTeXProgramLine + 1; line < kDvipsConfigLine; ++line) ScanNext<false>();
#if defined(QM_OPTIONS)
  if (!AtEof(G.CfgFile)) ++linesFound;
#endif
  ReadLine(G.CfgFile, G.DvipsConfig);
  G.HasDvips = !G.DvipsConfig.empty();
#if defined(QM_OPTIONS)
  if (!AtEof(G.CfgFile)) ++linesFound;  // the print mode, which the second pass reads
  constexpr int kPrintModeLine = 26;    // the last
  int layoutLines = kPrintModeLine + (G.V23Layout ? 1 : 0);
  if (linesFound < layoutLines) DiagnoseShortLegacyFile(linesFound, layoutLines);
#endif
}

// The second pass reads the legacy file again from its start and writes the
// sectioned file into the scratch file.
void StartSecondPass() {
  Close(G.CfgFile, Loc::kCloseLegacyScan);
  OpenRead(G.CfgFile, host::FileRole::kOptionFile, Loc::kReopenLegacy);
  CreateScratch(Loc::kCreateScratchLegacy);
}

void WriteDirectories() {
  Emit("[Quillmar V2.4]");
  Emit("[Directories]");
  ReadNext();
  if (G.HasDvips) {
    DiagnoseComposedCut(G.Line.size() + 1 + G.DvipsConfig.size());
    G.Line.Append(';');
    G.Line.Append(G.DvipsConfig);
  }
  Emit(G.Line);
  for (int i = 0; i < kDirectoryLists; ++i) CopyLine();
  Emit(std::string_view(&G.DriveLetter, 1));
  if (G.V23Layout) SkipLine(G.CfgFile);  // the drive letter line
}

void WriteNames() {
  Emit("[Names]");
  for (int i = 0; i < kNamesCopied; ++i) CopyLine();  // the last is the printer program
  if (G.HasDvips) {
    // A DOS path, split with the DOS capacities on every host.
    DosDirString programDir;
    NameString programName;
    ExtString programExt;
    SplitPath(G.Line, programDir, programName, programExt);
    Emit(programDir, "DVIPS.EXE");  // the final printer, beside the draft printer
  } else {
    Emit(G.Line);
  }
  CopyLine();
  CopyLine();
}

void WriteTools() {
  LongString toolProgram;
  ShortString toolArgs;
  ShortString toolName;
  ReadLine(G.CfgFile, toolProgram);
  ReadLine(G.CfgFile, toolArgs);
  if (!toolArgs.empty()) {
    TranslateDollarMacros(toolArgs);
    DiagnoseComposedCut(toolProgram.size() + 1 + toolArgs.size());
    toolProgram = Join(toolProgram, " ", toolArgs);  // the blank even alone
  }
  ReadLine(G.CfgFile, toolName);
  if (toolName.empty() && toolProgram.empty()) return;
  Emit("[Tools]");
  Emit(toolName, "=", toolProgram);
}

void WriteFormats() {
  Emit("[Formats]");
  Emit("Format ~P~lain TeX=plain.fmt");
  Emit("Format L~a~TeX=lplain.fmt");
  Emit("Format Sl~i~TeX=splain.fmt");
  Emit("Format Plain ~g~erman=plaing.fmt");
  Emit("Format ~L~aTeX german=lplaing.fmt");
  Emit("Format ~S~liTeX german=splaing.fmt");
  CopyLine();  // the default format number
  CopyLine();  // the format directories
  ReadNext();
  Emit(Extend(G.Line, "&%ff %Np"));
  ReadNext();
  Emit(Extend(G.Line, "%Bp"));
  Emit(".AUX.BAK.BBL.BLG.DVI.GLO.IDX.ILG.IND.LOF.LOG.LOT.TOC");
}

void WriteOutput() {
  Emit("[Output]");
  ReadNext();
  Emit(Extend(G.Line, "%Bp.DVI"));
  ReadNext();
  LongString draftArgs = Extend(G.Line, "/l%-sl /t%-st /b%-ss /e%-se %Bp.DVI");
  Emit(draftArgs);
  if (G.HasDvips) {
    ReadNext();
    Emit(Extend(G.Line, "-p%-ss -l%-se %Bp.DVI"));
  } else {
    Emit(draftArgs);  // the final printer is the draft printer
    SkipLine(G.CfgFile);
  }
  SkipLine(G.CfgFile);  // the dvips configuration, taken by the first pass
  Emit("%sm");
  ReadNext();
  Emit(StartsWith(G.Line, '0') ? "1" : "0");  // the print mode is inverted
  Close(G.CfgFile, Loc::kCloseLegacy);
}

}  // namespace

void RewriteLegacyLines() {
  ScanLegacyFile();
  StartSecondPass();
  WriteDirectories();
  WriteNames();
  WriteTools();
  WriteFormats();
  WriteOutput();
}

void UpgradeLegacy() {
  RewriteLegacyLines();
  CompleteSectionedFile();
}
