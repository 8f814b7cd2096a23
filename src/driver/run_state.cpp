#include "driver/run_state.h"

RunState G;

void ResetRunState() {
  G.CfgName.Clear();
  G.Dir.Clear();
  G.Name.Clear();
  G.Ext.Clear();
  for (TextFile* file : {&G.CfgFile, &G.TmpFile}) {
    file->name.Clear();
    file->mode = TextFile::Mode::kClosed;
    file->handle = -1;
    file->pos = file->len = file->ctrlZ = 0;
    file->drained = false;
  }
  G.Line.Clear();
  G.IsV24 = G.V23Layout = G.HasDvips = false;
  G.DriveLetter = 'C';
  G.DvipsConfig.Clear();
  for (LongString& slot : G.ProgramTable) slot.Clear();
  G.FormatTable.clear();
}
