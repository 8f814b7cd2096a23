// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The whole upgrade of the option file named by the command tail. Never
// returns: every path ends the run with its exit status.
[[noreturn]] void RunUpgrade(std::string_view commandTail);

// The upgrade of the option file named by `argument`, one name as typed (a
// run of RunUpgrade after its command line is read). Never returns.
[[noreturn]] void UpgradeName(std::string_view argument);

#if defined(QM_OPTIONS)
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
