// SPDX-License-Identifier: MIT
#include "state/split_path.h"

namespace {

void SplitAt(std::string_view separators, std::string_view path, DirString& Dir, NameString& Name,
             ExtString& Ext) {
  std::size_t dirEnd = path.find_last_of(separators);
  dirEnd = dirEnd == std::string_view::npos ? 0 : dirEnd + 1;
  std::string_view rest = path.substr(dirEnd);
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) dot = rest.size();
  Dir.Assign(path.substr(0, dirEnd));
  Name.Assign(rest.substr(0, dot));
  Ext.Assign(rest.substr(dot));
}

}  // namespace

void SplitPath(std::string_view path, DirString& Dir, NameString& Name, ExtString& Ext) {
  SplitAt("\\:", path, Dir, Name, Ext);
}

void SplitTypedName(std::string_view name, DirString& Dir, NameString& Name, ExtString& Ext) {
  SplitAt("\\/:", name, Dir, Name, Ext);
}
