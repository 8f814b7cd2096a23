// SPDX-License-Identifier: MIT
// The upgrade of one option file: naming, opening, recognition, then the two stages.
#include "driver/driver.h"

#include <cstdint>

#include "driver/help.h"
#include "keyed/keyed_upgrade.h"
#include "legacy/legacy_upgrade.h"
#include "state/diagnostics.h"
#include "state/file_names.h"
#include "state/run_files.h"
#include "state/run_state.h"
#include "state/split_path.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"

namespace {

[[noreturn]] void ShowUsage() {
  WriteUsage();
  EndRun(0);
}

// The argument is split whole, so that a long one is never cut into the
// name of another file; only its parts are cut, each to its capacity.
void NameFiles(std::string_view argument) {
  SplitTypedName(argument, G.Dir, G.Name, G.Ext);
  if (G.Ext.empty()) G.Ext = ".CFG";  // a lone "." is an extension and stays
  G.CfgName = OptionFileName();
  AssignName(G.CfgFile, G.CfgName);
  AssignName(G.TmpFile, ScratchFileName());
}

// Four bytes of a name as one number, its letters in lower case: among the
// bytes a name can hold, only a letter and the same letter in the other
// case differ by 0x20 alone.
std::uint32_t FoldedAt(const char* bytes) {
  std::uint32_t folded;
  __builtin_memcpy(&folded, bytes, 4);
  return folded | 0x20202020u;
}
constexpr std::uint32_t Folded(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
          std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24) |
         0x20202020u;
}

// Which file of another run the option file's name is: the companions and
// the previous file an upgrade keeps are only ever read or kept, and the
// scratch file is emptied by the run itself, so none is taken as an option
// file, whatever it holds.
RunFile RunFileNamed() {
  if (G.Ext.size() != 4) return RunFile::kNone;
  switch (FoldedAt(G.Ext.storage())) {
    case Folded(".col"): return RunFile::kColours;
    case Folded(".key"): return RunFile::kKeys;
    case Folded(".old"): return RunFile::kKept;
    case Folded(".tmp"):
      // "upgrade" as "upgr" and "rade", which share its fourth letter
      if (G.Name.size() == 7 && FoldedAt(G.Name.storage()) == Folded("upgr") &&
          FoldedAt(G.Name.storage() + 3) == Folded("rade"))
        return RunFile::kScratch;
      break;
  }
  return RunFile::kNone;
}

void WriteNotOption() {
  NoteLayout(Layout::kNotOption);
  WriteMessage(ShownName(G.CfgName), " is not a Quillmar configuration file.");
}

// Reads the first line byte by byte up to the first control character or
// byte above 0x7F, and one byte more after its CR.
void RecogniseLayout() {
  LongString header;
  unsigned char c;
  do {
    c = ReadChar(G.CfgFile);
    header.Append(char(c));
  } while (c >= 0x20 && c <= 0x7F);

  if (c != kCR) {
    DiagnoseNotOption(c, header.size());
    WriteNotOption();
    Close(G.CfgFile, Loc::kCloseNotOption);
    EndRun(2);
  }
  ReadChar(G.CfgFile);  // the LF, whatever it is
  if (header.view() == "[Quillmar V2.5]\r") {
    NoteLayout(Layout::kKeyed);
    WriteMessage(ShownName(G.CfgName), " is already in Quillmar V2.5 format.");
    Close(G.CfgFile, Loc::kCloseAlreadyKeyed);
    EndRun(1);
  }
  G.IsV24 = header.view() == "[Quillmar V2.4]\r";
  NoteLayout(G.IsV24 ? Layout::kSectioned : Layout::kLegacy);
}

}  // namespace

std::string_view FirstArgument(std::string_view commandTail) {
  std::size_t start = 0;
  while (start < commandTail.size() && IsSeparator(commandTail[start])) ++start;
  std::size_t end = start;
  while (end < commandTail.size() && !IsSeparator(commandTail[end])) ++end;
  return {commandTail.data() + start, end - start};
}

#if defined(QM_OPTIONS)
namespace {

struct UpgradeCall {
  void (*upgrade)(std::string_view);
  std::string_view text;
};

void CallUpgrade(const void* context) {
  const UpgradeCall& call = *static_cast<const UpgradeCall*>(context);
  call.upgrade(call.text);
}

}  // namespace

RunOutcome RunOnce(void (*upgrade)(std::string_view), std::string_view text) {
  UpgradeCall call{upgrade, text};
  host::RunEnd end = host::RunToEnd(CallUpgrade, &call);
  RunOutcome outcome;
  outcome.status = end.status;
  outcome.layout = G.Found;
  outcome.v23Layout = G.V23Layout;
  outcome.cfgName = G.CfgName;
  outcome.kept = ShownName(KeptFileName());
  outcome.rights = end.rights;
  ResetRunState();
  return outcome;
}
#endif

void RunUpgrade(std::string_view commandTail) {
  std::string_view argument = FirstArgument(commandTail);
  if (argument.empty()) ShowUsage();
  AnswerHelp(argument);  // as typed, before the name is split
  UpgradeName(argument);
}

void UpgradeName(std::string_view argument) {
#if defined(QM_OPTIONS)
  SetCutNote(DiagnoseCut);
#endif
  NameFiles(argument);
  // Refused before anything is opened, created or renamed.
  if (RunFile file = RunFileNamed(); file != RunFile::kNone) {
    DiagnoseRunFile(file);
    WriteNotOption();
    EndRun(2);
  }

  // The run works in the option file's folder from here on; failing to
  // open it is failing to open the option file.
  int error = OpenRunFolder();
  if (error == 0) error = TryOpenRead(G.CfgFile, host::FileRole::kOptionFile, Loc::kOpenOptionFile);
  if (error != 0) {
    WriteMessage("Error opening configuration file.");
    // The message does not say why, but a calling script learns of the
    // failure from the status, and a user from standard error.
    DiagnoseOpenFailure(error);
    EndRun(error);
  }
  RecogniseLayout();
  if (!G.IsV24) UpgradeLegacy();  // whatever else its first line held
  UpgradeKeyed();
  DiagnoseReplacedLink();
  EndRun(0);
}
