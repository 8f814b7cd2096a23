// SPDX-License-Identifier: MIT
// The stages' line helpers: the file being converted is read into Line, the
// file being written takes one line at a time. They bind the run's files,
// so they stand above textio/, which knows no run.
#pragma once

#include "state/run_state.h"
#include "textio/text_file.h"

// The next line of the file being converted, into Line.
inline void ReadNext() {
  ReadLine(G.CfgFile, G.Line);
}

// One line of the file being written.
template <typename... Parts>
void Emit(const Parts&... parts) {
  WriteLine(G.TmpFile, parts...);
}
