// SPDX-License-Identifier: MIT
#include "driver/run_state.h"

// Keeps the state a run shares; RunUpgrade resets it first, so nothing carries over from an
// earlier run.
RunState G;

void ResetRunState() {
  G.CfgName.Clear();
  G.Dir.Clear();
  G.Name.Clear();
  G.Ext.Clear();
  ForgetFile(G.CfgFile);
  ForgetFile(G.TmpFile);
  G.Line.Clear();
  G.IsV24 = G.V23Layout = G.HasDvips = false;
  G.DriveLetter = 'C';
  G.DvipsConfig.Clear();
  // Slots are emptied, not removed.
  for (LongString& slot : G.ProgramTable) slot.Clear();
  G.FormatTable.clear();
}
