// SPDX-License-Identifier: MIT
// The rest of the sectioned file: default environments, the colours of
// NAME.COL, the key macros of NAME.KEY, editor and mouse defaults; then the
// legacy file is kept as NAME.OLD and the sectioned file takes its name.
#include <string_view>

#include "host/host.h"
#include "legacy/legacy_upgrade.h"
#include "state/diagnostics.h"
#include "state/file_names.h"
#include "state/run_files.h"
#include "state/run_state.h"
#include "state/stage_lines.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"

namespace {

// The colour bytes that follow the first line of NAME.COL, and the key
// macros of NAME.KEY, one line each for the keys 0 to 9.
constexpr int kColours = 63;
constexpr int kKeyMacros = 10;

void WriteEnvironmentDefaults() {
  Emit("[Environments]");
  Emit("<TeXEnv>");
  Emit("PATH=%dp");
  Emit("ZELTADRV=%r");
  Emit("TEXTFM=%dm");
  Emit("TEXINPUT=%di");
  Emit("TEXFMT=%df");
  Emit("BTEXFMT=%df");
  Emit("TMP=#TMP!");
  Emit("<BibTeXEnv>");
  Emit("PATH=%dp");
  Emit("TEXINPUT=%di");
  Emit("BIBINPUT=%db");
  Emit("TMP=#TMP!");
  Emit("<IndexEnv>");
  Emit("PATH=%dp");
  Emit("INDEXSTYLE=%di");
  Emit("<ViewEnv>");
  Emit("PATH=%dp");
  Emit("ZELTADRV=%r");
  Emit("DVIDRVINPUT=%di");
  Emit("DVIDRVFONTS=%df");
  Emit("DVIDRVGRAPH=%dg");
  Emit("<DraftEnv>");
  Emit("PATH=%dp");
  Emit("ZELTADRV=%r");
  Emit("DVIDRVINPUT=%di");
  Emit("DVIDRVFONTS=%df");
  Emit("DVIDRVGRAPH=%dg");
  Emit("<FinalEnv>");
  Emit("PATH=%dp");
  if (G.HasDvips) {
    Emit("TEXCONFIG=", G.DvipsConfig);
    Emit("TEXINPUTS=%di");
    Emit("TEXFONTS=%dm");
  } else {
    Emit("ZELTADRV=%r");
    Emit("DVIDRVINPUT=%di");
    Emit("DVIDRVFONTS=%df");
    Emit("DVIDRVGRAPH=%dg");
  }
}

// Opens a companion file, whose defaults are written when it cannot be
// (standard output stays as it is).
bool OpenCompanion(std::string_view name, Loc loc) {
  AssignName(G.CfgFile, name);
  int error = TryOpenRead(G.CfgFile, host::FileRole::kCompanion, loc);
  if (error == 0) return true;
  DiagnoseCompanionNotRead(name, loc, error);
  return false;
}

void WriteVideoFromColourFile() {
  PathString colourName = ColourFileName();
  if (!OpenCompanion(colourName.view(), Loc::kOpenColourFile)) return;
  ReadLine(G.CfgFile, G.Line);
  if (G.Line.view() == "ColorConfiguration") {
    Emit("[Video]");
    ReadChar(G.CfgFile);  // the byte after the line, whatever it is
    constexpr std::string_view HexDigits = "0123456789ABCDEF";
    for (int i = 0; i < kColours; ++i) {
      unsigned char colour = ReadChar(G.CfgFile);
      WriteChar(G.TmpFile, HexDigits[colour >> 4]);
      WriteChar(G.TmpFile, HexDigits[colour & 0x0F]);
    }
    WriteLine(G.TmpFile);
    Emit("SHADOWS=1");
  } else {
    WriteMessage(ShownName(colourName), ": No color config file.");
  }
  Close(G.CfgFile, Loc::kCloseColourFile);
}

void WriteEditorFromKeyFile() {
  Emit("[Editor]");
  if (OpenCompanion(KeyFileName().view(), Loc::kOpenKeyFile)) {
    for (int key = 0; key < kKeyMacros; ++key) {
      ReadLine(G.CfgFile, G.Line);
      Emit(G.Line);
    }
    Close(G.CfgFile, Loc::kCloseKeyFile);
  } else {
    for (int key = 0; key < kKeyMacros; ++key) Emit();
  }
  Emit("%sc");
  Emit("EDITFLAGS=3340");
}

void WriteMouseDefaults() {
  Emit("[Mouse]");
  Emit("8");
  Emit("0");
}

// The sectioned file takes the option file's name and is opened for the
// keyed upgrade, after its header.
void SwapInSectionedFile() {
  PutScratchInPlace(
      {Loc::kCommitScratchLegacy, Loc::kCloseScratchLegacy, Loc::kRenameScratchToSectioned});
  AssignName(G.CfgFile, G.CfgName);  // it served the companion files
  OpenRead(G.CfgFile, host::FileRole::kOptionFile, Loc::kOpenSectioned);
  SkipLine(G.CfgFile);
}

}  // namespace

void CompleteSectionedFile() {
  WriteEnvironmentDefaults();
  KeepAsOld(Loc::kRenameLegacyToOld);  // before either companion file is opened
  WriteVideoFromColourFile();
  WriteEditorFromKeyFile();
  WriteMouseDefaults();
  SwapInSectionedFile();
}
