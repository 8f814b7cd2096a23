// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The whole upgrade of the option file named by the command tail. Never
// returns: every path ends the run with its exit status.
[[noreturn]] void RunUpgrade(std::string_view commandTail);

// The first run of bytes above 0x20 in the command tail; empty when there is
// none. Quotes mean nothing.
std::string_view FirstArgument(std::string_view commandTail);
