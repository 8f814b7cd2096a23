// SPDX-License-Identifier: MIT
#include "state/run_state.h"

#include <new>

#include "host/host.h"
#include "textio/abort.h"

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
  for (LongString& slot : G.ProgramTable) slot.Clear();
  // Memory of an earlier run in this process goes back to its host.
  if (G.FormatTable.entries != nullptr) host::Current().Resize(G.FormatTable.entries, 0);
  G.FormatTable = {};
}

void ClearFormats() {
  G.FormatTable.count = 0;
}

void AddFormat(std::string_view entry) {
  FormatList& table = G.FormatTable;
  if (table.count == table.room) {
    std::size_t room = table.room == 0 ? 16 : table.room * 2;
    void* grown = host::Current().Resize(table.entries, room * sizeof(ShortString));
    if (grown == nullptr) {  // what is left may still hold this one entry
      room = table.room + 1;
      grown = host::Current().Resize(table.entries, room * sizeof(ShortString));
    }
    if (grown == nullptr) Abort(kHeapOverflow, Loc::kFormatTable);
    table.entries = static_cast<ShortString*>(grown);
    table.room = room;
  }
  new (&table.entries[table.count++]) ShortString(entry);
}
