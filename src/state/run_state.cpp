// SPDX-License-Identifier: MIT
// The run's state, and its reset at the start of each run.
#include "state/run_state.h"

#include "host/host.h"

RunState G;

void ResetRunState() {
  G.Line.Clear();
  G.CfgName.Clear();
  G.Dir.Clear();
  G.Name.Clear();
  G.Ext.Clear();
  ForgetFile(G.CfgFile);
  ForgetFile(G.TmpFile);
  G.IsV24 = G.V23Layout = G.HasDvips = false;
  G.DriveLetter = 0;
  G.DvipsConfig.Clear();
  for (LongString& slot : G.ProgramTable) slot.Clear();
  // Memory of an earlier run in this process goes back to the host, the
  // process's one (a test's run under a host of its own hands it back at
  // its end).
  if (G.FormatTable.entries != nullptr) host::Current().Resize(G.FormatTable.entries, 0);
  G.FormatTable = {};
}
