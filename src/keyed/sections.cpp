// SPDX-License-Identifier: MIT
// The sections whose values map one to one onto keys or ProgramTable slots.
#include "keyed/sections.h"

#include <string_view>

void HandleTools() {
  Emit("[Programs]");
  // The test comes after the write, so a list that runs to the end of the
  // file writes its last line too.
  do {
    ReadNext();
    if (!StartsWith(G.Line, '[')) Emit("Tool ", G.Line);
  } while (!StartsWith(G.Line, '[') && !AtEof(G.CfgFile));
}

void HandleDirectories() {
  Emit(G.Line);
  ReadNext();
  Emit("PathList=", G.Line);
  ReadNext();
  Emit("TeXInputDirs=", G.Line);
  ReadNext();
  Emit("GraphicDirs=", G.Line);
  ReadNext();
  Emit("TeXFontDirs=", G.Line);
  ReadNext();
  Emit("MetricDirs=", G.Line);
  ReadNext();
  Emit("BibTeXDirs=", G.Line);
  ReadNext();
  Emit("IndexStyleDirs=", G.Line);
  ReadNext();
  LongString drive = G.Line;  // used whole, whatever it holds
  Emit("Zeltadrive=", drive);
  Emit("TempDir=.");
  Emit("OS/2-Pipe=\\pipe\\os2exec.ze");
  Emit("[Language]");
  Emit("Textfile=", drive, ":\\zelta\\doc\\english\\quillmar.txt");
  Emit("Helpfile=", drive, ":\\zelta\\doc\\german\\quillmar.hlp");
  ReadNext();
}

void HandleVideo() {
  Emit(G.Line);
  ReadNext();
  Emit("Colors=", G.Line);
  ReadNext();
  // "SHADOWS=1" gives "Shadow=1": the value from its first "=", at most
  // six characters.
  std::string_view shadows = G.Line;
  std::size_t equals = shadows.find('=');
  Emit("Shadow", shadows.substr(equals == std::string_view::npos ? 0 : equals, 6));
  ReadNext();
}

void HandleMouse() {
  Emit("[Video]");  // the mouse belongs to the video section in the keyed layout
  ReadNext();
  Emit("MouseDoubleDelay=", G.Line);
  ReadNext();
  Emit("MouseReverse=", G.Line);
  ReadNext();
}

void HandleNames() {
  ReadSlot(kEditorProgram);
  ReadNext();
  Emit("[Editor]");
  Emit("UseInternalEditor=", G.Line);
  ReadSlot(kTeXProgram);
  ReadSlot(kPreviewerProgram);
  ReadSlot(kDraftPrinterProgram);
  ReadSlot(kFinalPrinterProgram);
  SkipLine(G.CfgFile);  // two values the keyed layout has no use for
  SkipLine(G.CfgFile);
  ReadNext();
}

void HandleOutput() {
  Emit(G.Line);
  ReadSlot(kPreviewerArgs);
  ReadSlot(kDraftPrinterArgs);
  ReadSlot(kFinalPrinterArgs);
  ReadSlot(kMFjobArgs);
  ReadNext();
  Emit("DefaultPrintMode=", G.Line);
  ReadNext();
}
