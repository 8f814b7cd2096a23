// SPDX-License-Identifier: MIT
// The usage lines, and the help that the DOS command line answers.
#include "driver/help.h"

#include "textio/messages.h"
#include "textio/runtime_error.h"

#ifndef QM_VERSION
#error "QM_VERSION, the project's version, comes from the build"
#endif

void WriteUsage() {
  WriteUnchecked("Usage: QM_UPGRD CfgName[.CFG]");
  WriteUnchecked(
      "QM_Upgrade converts option files of Quillmar V2.1 up to V2.4 into V2.5 "
      "format.");
}

// No DOS or Windows name can hold "?", so "/?" costs no name anywhere. The
// DOS program points to the manual its package carries as text.
void AnswerHelp(std::string_view argument) {
  if (argument == "/?") {
    WriteUsage();
    WriteMessage("Version " QM_VERSION);
#if defined(QM_DOS_PACKAGE)
    WriteMessageLine("The manual: DOC\\QM_UPGRD\\QM_UPGRD.TXT in the package.");
#endif
    EndRun(0);
  }
}
