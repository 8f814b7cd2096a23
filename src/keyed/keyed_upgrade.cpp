// SPDX-License-Identifier: MIT
// The keyed stage in order: the header, the sections, the input retired, "[Programs]".
#include "keyed/keyed_upgrade.h"

#include <string_view>

#include "keyed/sections.h"
#include "state/diagnostics.h"
#include "state/run_files.h"
#include "state/run_state.h"
#include "state/stage_lines.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"

namespace {

struct Handler {
  std::string_view header;
  void (*handle)();
};

// Matched in this order, whole line, byte for byte.
constexpr Handler kHandlers[] = {
    {"[Tools]", HandleTools},     {"[Directories]", HandleDirectories},
    {"[Video]", HandleVideo},     {"[Mouse]", HandleMouse},
    {"[Names]", HandleNames},     {"[Output]", HandleOutput},
    {"[Formats]", HandleFormats}, {"[Environments]", HandleEnvironments},
    {"[Editor]", HandleEditor},
};

void DispatchSection() {
  for (const Handler& handler : kHandlers) {
    if (G.Line.view() == handler.header) {
      handler.handle();
      return;
    }
  }
  // The scratch file is left as it is, holding what reached it.
  WriteMessage("Error converting cfg file.");
  DiagnoseUnknownSection(G.Line);
  EndRun(1);
}

// The scratch file gets the keyed header, and the sectioned file is read
// again from its start, past its header.
void StartKeyedFile() {
  CreateScratch(Loc::kCreateScratchKeyed);  // the option file is open
  OpenRead(G.CfgFile, host::FileRole::kOptionFile, Loc::kReopenSectioned);
  SkipLine(G.CfgFile);  // the header, not examined again
  Emit("[Quillmar V2.5]");
}

// The first line after the header is always dispatched, even as the last
// line of the file; after that, a line a handler leaves behind at the end
// of the file is never dispatched.
void ConvertSections() {
  ReadNext();
  do {
    DispatchSection();
  } while (!AtEof(G.CfgFile));
}

}  // namespace

void UpgradeKeyed() {
  StartKeyedFile();
  ConvertSections();
  RetireInput();
  WritePrograms();
  PutScratchInPlace(
      {Loc::kCommitScratchKeyed, Loc::kCloseScratchKeyed, Loc::kRenameScratchToKeyed});
  CommitRenames();
}
