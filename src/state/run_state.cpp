// SPDX-License-Identifier: MIT
// The run's state, and its reset at the end of each run.
#include "state/run_state.h"

#include "host/host.h"

RunState G;

#if defined(QM_OPTIONS)
void ResetRunState() {
  // The run's memory goes back to the host it came from, still the current
  // one at the end of the run.
  if (G.FormatTable.entries != nullptr) host::Current().Resize(G.FormatTable.entries, 0);
  static_cast<RunValues&>(G) = RunValues();
  ForgetFile(G.CfgFile);
  ForgetFile(G.TmpFile);
}
#endif
