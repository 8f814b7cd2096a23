// SPDX-License-Identifier: MIT
// The names of the run's files, built from the option file's Dir, Name and Ext.
#include "state/file_names.h"

namespace {

// Joins the parts straight onto Dir, which is empty or already ends in its separator, so none is
// added: "C:\TEX\", "MY" and ".OLD" give "C:\TEX\MY.OLD".
template <typename... Parts>
PathString InFolder(const Parts&... parts) {
  PathString name = G.Dir.view();
  (name.Append(std::string_view(parts)), ...);
  return name;
}

}  // namespace

PathString OptionFileName() {
  return InFolder(G.Name, G.Ext);
}

PathString KeptFileName() {
  return InFolder(G.Name, ".OLD");
}

PathString ScratchFileName() {
  return InFolder("upgrade.tmp");
}

PathString ColourFileName() {
  return InFolder(G.Name, ".COL");
}

PathString KeyFileName() {
  return InFolder(G.Name, ".KEY");
}
