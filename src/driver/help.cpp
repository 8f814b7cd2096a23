// SPDX-License-Identifier: MIT
// The usage lines, and the help and version that the DOS command line answers.
#include "driver/help.h"

#include "host/host.h"
#include "textio/abort.h"
#include "textio/messages.h"
#include "textio/text_file.h"

#ifndef QM_VERSION
#error "QM_VERSION, the project's version, comes from the build"
#endif

namespace {

// No DOS or Windows name can hold "?", so "/?" costs no name anywhere.
// Linux users also ask as GNU tools taught them; a file really called
// "--help.CFG" is named "./--help" there.
#if defined(__linux__)
constexpr bool kGnuOptions = true;
#else
constexpr bool kGnuOptions = false;
#endif

}  // namespace

void WriteUsage() {
  WriteUnchecked("Usage: QM_UPGRD CfgName[.CFG]");
  WriteUnchecked(
      "QM_Upgrade converts option files of Quillmar V2.1 up to V2.4 into V2.5 "
      "format.");
}

void AnswerHelp(std::string_view argument) {
  if (argument == "/?" || (kGnuOptions && argument == "--help")) {
    WriteUsage();
    WriteMessage("Version " QM_VERSION);
    EndRun(0);
  }
  if (kGnuOptions && argument == "--version") {
    // Read by scripts and tools on Linux, so in the form and with the line
    // ends they expect there; a failed write fails like any message.
    int error = host::Current().WriteStdout("qm_upgrd " QM_VERSION "\nLicense: MIT\n");
    if (error != 0) Abort(error, Loc::kWriteStdout);
    EndRun(0);
  }
}
