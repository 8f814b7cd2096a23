// SPDX-License-Identifier: MIT
// The sections whose length is not fixed or whose values become numbered or
// marked entries.
#include <cstdint>
#include <new>
#include <string_view>

#include "host/host.h"
#include "keyed/sections.h"
#include "textio/number.h"
#include "textio/runtime_error.h"

namespace {

// One more entry of the format table, whose memory is kept from section
// to section; a run that has no memory left for it ends with the runtime
// error of a heap overflow.
void AddFormat(std::string_view entry) {
  FormatList& table = G.FormatTable;
  if (table.count == table.room) {
    std::size_t room = table.room == 0 ? 16 : table.room * 2;
    void* grown = host::Current().Resize(table.entries, room * sizeof(ShortString));
    if (grown == nullptr) {  // what is left may still hold this one entry
      room = table.room + 1;
      grown = host::Current().Resize(table.entries, room * sizeof(ShortString));
    }
    if (grown == nullptr) EndWithRuntimeError(kHeapOverflow, Loc::kFormatTable);
    table.entries = static_cast<ShortString*>(grown);
    table.room = room;
  }
  new (&table.entries[table.count++]) ShortString(entry);
}

// An upper-case copy (a to z become A to Z).
ShortString UpStr(std::string_view text) {
  ShortString upper = text;
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = char(upper[i] - 'a' + 'A');
  return upper;
}

bool IsFormatEntry(std::string_view line) {
  return line.size() >= 7 && UpStr(line.substr(0, 7)).view() == "FORMAT ";
}

bool StartsBlockOrSection(std::string_view line) {
  return StartsWith(line, '<') || StartsWith(line, '[');
}

}  // namespace

void HandleFormats() {
  Emit(G.Line);
  G.FormatTable.count = 0;  // an earlier section's entries; their memory is kept
  ReadNext();
  while (IsFormatEntry(G.Line)) {
    AddFormat(G.Line.view().substr(7));  // kept to 79 characters
    ReadNext();
  }
  // The first line that is no entry is the default format's number.
  std::int16_t defaultFormat = ParseNumber(G.Line);
  for (std::size_t j = 0; j < G.FormatTable.count; ++j)
    Emit("Format ", G.FormatTable.entries[j], int(j) == defaultFormat ? " <" : "");
  Emit("UseBigTeX=0");
  ReadNext();
  Emit("FormatDirs=", G.Line);
  Emit("BigFormatDirs=", G.Line);
  ReadSlot(kTeXArgs);
  ReadSlot(kIndexerArgs);
  ReadNext();
  Emit("Extensions=", G.Line);
  ReadNext();
}

void HandleEnvironments() {
  Emit(G.Line);
  ReadNext();
  while (!StartsBlockOrSection(G.Line) && !AtEof(G.CfgFile)) ReadNext();

  // A "<" line reached here opens a block even as the last line of the file.
  while (StartsWith(G.Line, '<')) {
    std::string_view name = G.Line;
    Emit("Environment ", name.size() < 2 ? "" : name.substr(1, name.size() - 2));
    bool readLine = !AtEof(G.CfgFile);
    ReadNext();
    while (!StartsBlockOrSection(G.Line) && !AtEof(G.CfgFile)) {
      Emit(G.Line);
      readLine = !AtEof(G.CfgFile);
      ReadNext();
    }
    // A body line that is the last line of the file is the user's last
    // setting: it is written like the others. The empty result of reading
    // at the end of the file is no line.
    if (readLine && !StartsBlockOrSection(G.Line)) Emit(G.Line);
    Emit();
    // A "<" line that ends the file opens no further block.
    if (AtEof(G.CfgFile)) break;
  }
}

void HandleEditor() {
  Emit(G.Line);
  for (char key = '0'; key <= '9'; ++key) {
    ReadNext();
    if (!G.Line.empty()) Emit("Key", std::string_view(&key, 1), "=", G.Line);
  }
  ReadSlot(kEditorArgs);
  ReadNext();
  // At most five characters after the first "=" (the first five without one).
  std::string_view flags = G.Line;
  std::size_t equals = flags.find('=');
  flags = equals == std::string_view::npos ? flags.substr(0, 5) : flags.substr(equals + 1, 5);
  constexpr std::uint16_t kFlagsSet = 0x6000;  // bits 13 and 14, set in every value written
  auto editorFlags = std::int16_t(std::uint16_t(ParseNumber(flags)) | kFlagsSet);
  Write(G.TmpFile, "EditorFlags=");
  WriteNumber(G.TmpFile, editorFlags);
  WriteLine(G.TmpFile);
  ReadNext();
}
