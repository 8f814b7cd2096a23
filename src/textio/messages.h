// SPDX-License-Identifier: MIT
// The lines on standard output (the messages and the usage lines) and, on
// the hosts that have it, on standard error.
#pragma once

#include <string_view>

#include "textio/bounded.h"

// A DOS name as a message shows it to the user.
PathString ShownName(std::string_view name);

// A message line on standard output; a failed write ends the run.
void WriteMessageLine(std::string_view line);
template <typename... Parts>
void WriteMessage(const Parts&... parts) {
  WriteMessageLine(Join(parts...));
}
// A line on standard error about the file `name` (as typed, shown as a
// message shows it) and the cause, where the host has such a stream. The
// DOS program and the page's module have none: there it is nothing, and
// costs no byte of their room.
#if defined(QM_OPTIONS)
void DiagnoseLine(std::string_view name, std::string_view cause);
template <typename... Parts>
void Diagnose(std::string_view name, const Parts&... cause) {
  DiagnoseLine(name, Join(cause...));
}
#else
template <typename... Parts>
void Diagnose(std::string_view /*name*/, const Parts&... /*cause*/) {}
#endif
// The usage lines: their writes are not checked.
void WriteUnchecked(std::string_view line);
