// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#if defined(QM_OPTIONS)
#include "host/host.h"
#include "state/diagnostics.h"
#include "textio/bounded.h"
#endif

// The whole upgrade of the option file named by the command tail. Never
// returns: every path ends the run with its exit status.
[[noreturn]] void RunUpgrade(std::string_view commandTail);

// The upgrade of the option file named by `argument`, one name as typed (a
// run of RunUpgrade after its command line is read). Never returns.
[[noreturn]] void UpgradeName(std::string_view argument);

#if defined(QM_OPTIONS)
// How the run of one name ended: all that is read of it once it is over
// (the report of -v, the file of -o), so that nothing a run leaves behind
// reaches the next one.
struct RunOutcome {
  int status = 0;
  // What its first line showed, and for a legacy file whether it has the
  // layout of version 2.3.
  Layout layout = Layout::kUnknown;
  bool v23Layout = false;
  PathString cfgName;         // the option file, as the run named it
  PathString kept;            // where its previous content is once upgraded, as shown
  host::OptionRights rights;  // what the file -o writes may grant
};

// Calls upgrade(text) (RunUpgrade, UpgradeName) as one run of a process
// that runs several, from the state of the start of the process, and gives
// how it ended; the state is then reset for the next run.
RunOutcome RunOnce(void (*upgrade)(std::string_view), std::string_view text);

// The command line of the Linux and Windows programs, the arguments after
// the program's name, each one name or one option: the options wherever
// they stand before "--", or, when `endAtFirstName`, before the first name.
// Gives the exit status.
int RunCommandLine(int count, const char* const* arguments, bool endAtFirstName);
#endif

// A byte that separates the arguments of a DOS command tail: a blank or a
// control character, 0x00 to 0x20.
inline bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// The first run of bytes above 0x20 in the command tail; empty when there is
// none. Quotes mean nothing.
std::string_view FirstArgument(std::string_view commandTail);
