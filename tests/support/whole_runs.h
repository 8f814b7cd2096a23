// SPDX-License-Identifier: MIT
// The whole runs that the failure tests take apart one file operation at a
// time: a legacy file with a dvips configuration and both companion files,
// a complete sectioned file, and a sectioned file many text buffers long.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/case_folder.h"
#include "support/tool_lines.h"

namespace testing_host {

// A file that the case folder of that name lays out.
inline std::string CaseFile(const std::string& folder, const std::string& name) {
  return case_folder::InFile(case_folder::Named(folder), name);
}

struct WholeRun {
  const char* label;
  std::map<std::string, std::string> files;  // in the folder SHELL
};

// The complete sectioned file with tool lines added until it holds at
// least `bytes`.
inline std::string LongSectioned(std::size_t bytes) {
  std::string text = CaseFile("v24-full-tex-install", "MY.CFG");
  std::string tools;
  for (int i = 0; tools.size() < bytes; ++i)
    tools += "Tool" + std::to_string(i) + "=C:\\TOOLS\\T" + std::to_string(i) + ".EXE %df\r\n";
  return text.insert(ToolsStart(text), tools);
}

inline std::vector<WholeRun> WholeRuns(std::size_t longBytes) {
  return {
      {"legacy",
       {{"MY.CFG", CaseFile("leg-v23-dvips", "MY.CFG")},
        {"MY.COL", CaseFile("leg-v22-companions", "MY.COL")},
        {"MY.KEY", CaseFile("leg-v22-companions", "MY.KEY")}}},
      {"sectioned", {{"MY.CFG", CaseFile("v24-full-tex-install", "MY.CFG")}}},
      {"long sectioned", {{"MY.CFG", LongSectioned(longBytes)}}},
  };
}

}  // namespace testing_host
