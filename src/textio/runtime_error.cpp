// SPDX-License-Identifier: MIT
// The one end of a run, and the runtime-error line of a failed file operation.
#include "textio/runtime_error.h"

#include <cstddef>

#include "host/host.h"

#if defined(QM_OPTIONS)
namespace {
void (*runtimeErrorNote)(int, Loc) = nullptr;
}

void SetRuntimeErrorNote(void (*note)(int error, Loc loc)) {
  runtimeErrorNote = note;
}
#endif

void EndRun(int status) {
  host::Current().Exit(status);
  __builtin_trap();  // a host's Exit never comes back
}

void EndWithRuntimeError(int error, Loc loc) {
  // Standard output is written through, so everything written before is
  // already out; this line follows it.
  constexpr char kHex[] = "0123456789ABCDEF";
  char line[] = "Runtime error NNN at XXXX:XXXX.\r\n";
  auto number = static_cast<unsigned>(error) % 1000u;
  line[14] = char('0' + number / 100);
  line[15] = char('0' + number / 10 % 10);
  line[16] = char('0' + number % 10);
  auto where = static_cast<std::uint32_t>(loc);
  for (int i = 0; i < 4; ++i) {
    line[21 + i] = kHex[(where >> (28 - 4 * i)) & 0xFu];
    line[26 + i] = kHex[(where >> (12 - 4 * i)) & 0xFu];
  }
  host::Current().WriteStdout({line, sizeof line - 1});
#if defined(QM_OPTIONS)
  if (runtimeErrorNote != nullptr) runtimeErrorNote(error, loc);
#endif
  EndRun(error);
}
