// SPDX-License-Identifier: MIT
// The usage lines, and the help that the DOS command line answers.
#include "driver/help.h"

#include "textio/abort.h"
#include "textio/messages.h"

#ifndef QM_VERSION
#error "QM_VERSION, the project's version, comes from the build"
#endif

void WriteUsage() {
  WriteUnchecked("Usage: QM_UPGRD CfgName[.CFG]");
  WriteUnchecked(
      "QM_Upgrade converts option files of Quillmar V2.1 up to V2.4 into V2.5 "
      "format.");
}

// No DOS or Windows name can hold "?", so "/?" costs no name anywhere.
void AnswerHelp(std::string_view argument) {
  if (argument == "/?") {
    WriteUsage();
    WriteMessage("Version " QM_VERSION);
    EndRun(0);
  }
}
