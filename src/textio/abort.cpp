// SPDX-License-Identifier: MIT
#include "textio/abort.h"

#include <cstdio>
#include <cstdlib>

#include "host/host.h"

void EndRun(int status) {
  host::Current().Exit(status);
  std::abort();  // a host's Exit never comes back
}

void Abort(int error, Loc loc) {
  // Standard output is written through, so everything written before is
  // already out; this line follows it.
  char line[48];
  auto where = static_cast<unsigned>(loc);
  int n = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", error,
                        where >> 16, where & 0xFFFFu);
  host::Current().WriteStdout({line, static_cast<std::size_t>(n)});
  EndRun(error);
}
