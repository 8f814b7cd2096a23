// SPDX-License-Identifier: MIT
// The message lines on standard output, the usage lines, and the lines on standard error.
#include "textio/messages.h"

#include "host/host.h"
#include "textio/runtime_error.h"

PathString ShownName(std::string_view name) {
  PathString shown = name;
  host::Current().ShowName(shown.storage(), shown.size());
  return shown;
}

void WriteMessageLine(std::string_view line) {
  LongString text = line;
  // The CR LF is not part of the 255 characters of the line.
  char out[LongString::kCapacity + 2];
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = '\r';
  out[n + 1] = '\n';
  int error = host::Current().WriteStdout({out, n + 2});
  if (error != 0) EndWithRuntimeError(error, Loc::kWriteStdout);
}

#if defined(QM_OPTIONS)
void DiagnoseLine(std::string_view name, std::string_view cause) {
  host::Current().WriteDiagnostic(ShownName(name).view(), cause);
}
#endif

void WriteUnchecked(std::string_view line) {
  host::Current().WriteStdout(line);
  host::Current().WriteStdout("\r\n");
}
