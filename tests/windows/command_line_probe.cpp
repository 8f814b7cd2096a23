// SPDX-License-Identifier: MIT
// Under wine: the Windows build of the command line's rules held against
// the table, on each line as Windows hands it to a program. Started plainly,
// the probe starts itself once for each line of the table, with that line as
// the new process's whole command line, and compares the arguments the
// started probe found with the table's; started so (QM_PROBE_SPLIT set), it
// writes the arguments it splits from its own command line, one per line.
// Ends with 0 when every line holds.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/windows/command_line.h"
#include "support/windows_command_lines.h"

namespace {

constexpr char kChildMark[] = "QM_PROBE_SPLIT";

int SplitOwnLine() {
  const char* line = GetCommandLineA();
  std::string out;  // LF alone: written past the C runtime's text mode
  for (const std::string& argument : host::SplitCommandLine(line != nullptr ? line : ""))
    out += argument + "\n";
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written,
                   nullptr) &&
                 written == out.size()
             ? 0
             : 2;
}

// The arguments the probe started with `line` found; false when it could
// not be started or read.
bool SplitInChild(const char* self, const char* line, std::vector<std::string>* arguments) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = writeEnd;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string commandLine = line;  // CreateProcessA may write into it
  PROCESS_INFORMATION child = {};
  BOOL started = CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &start, &child);
  CloseHandle(writeEnd);
  std::string out;
  char buffer[512];
  DWORD got = 0;
  while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    out.append(buffer, got);
  CloseHandle(readEnd);
  if (!started) return false;
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  arguments->clear();
  for (std::size_t from = 0, end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    arguments->push_back(out.substr(from, end - from));
  return true;
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "]";
  return shown.empty() ? "(none)" : shown;
}

}  // namespace

int main() {
  if (GetEnvironmentVariableA(kChildMark, nullptr, 0) != 0) return SplitOwnLine();
  char self[MAX_PATH];
  if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return 2;
  SetEnvironmentVariableA(kChildMark, "1");
  int failed = 0;
  for (const CommandLineCase& c : CommandLineCases()) {
    std::vector<std::string> found;
    if (!SplitInChild(self, c.line, &found)) {
      std::printf("FAIL %s: not started\n", c.line);
      ++failed;
    } else if (found != c.arguments) {
      std::printf("FAIL %s: expected %s, found %s\n", c.line, Shown(c.arguments).c_str(),
                  Shown(found).c_str());
      ++failed;
    } else {
      std::printf("ok   %s\n", c.line);
    }
  }
  return failed == 0 ? 0 : 1;
}
