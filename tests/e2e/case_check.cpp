// SPDX-License-Identifier: MIT
// The reader of case folders (support/case_folder.h), for the runners
// outside the test binaries (DOSBox, the WebAssembly module under Node):
// the same code that lays out and checks the in-process, Linux and wine runs.
//
//   case_check [--host HOST] plan CASES WORK
//     One line per case folder of CASES, in name order: "run", the name,
//     the folder to read it from (its copy below WORK when it has a
//     `generate` script) and its command tail (each argument after one
//     blank, as DOS gives them); or "skip", the name and why. The fields
//     are separated by tabs.
//   case_check lay FOLDER DIR
//     Lays the files of the case FOLDER's in/ into the folder DIR.
//   case_check [--host HOST] check FOLDER RESULT
//     Checks the result folder RESULT (tree/, stdout, status) against the
//     case FOLDER; prints each problem. Exit status 0 when it passes, 1 when
//     it fails, 77 when the case does not run on HOST (and why).
//   case_check compare LINUX OTHER
//     Compares each result folder below OTHER with the one of the same name
//     below LINUX, made by the Linux build from the same input; prints each
//     one that differs and a summary. Exit status 1 when any differs.
//
// HOST is linux (the default), windows, dos or web (the WebAssembly module). Exit status 2 for a
// wrong command line or a folder that cannot be read.
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "support/case_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;

int Plan(const std::string& host, const fs::path& cases, const fs::path& work) {
  for (const fs::path& folder : case_folder::All(cases)) {
    const std::string name = folder.filename().string();
    const std::string why = case_folder::WhyNotOn(folder, host);
    if (!why.empty()) {
      std::printf("skip\t%s\t%s\n", name.c_str(), why.c_str());
      continue;
    }
    const fs::path from = case_folder::Prepared(folder, work);
    std::printf("run\t%s\t%s\t%s\n", name.c_str(), from.c_str(),
                case_folder::CommandTail(from).c_str());
  }
  return 0;
}

int Lay(const fs::path& folder, const fs::path& dir) {
  fs::create_directories(dir);
  case_folder::Lay(folder, dir);
  return 0;
}

void Print(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
}

int Check(const std::string& host, const fs::path& folder, const fs::path& result) {
  const std::string why = case_folder::WhyNotOn(folder, host);
  if (!why.empty()) {
    std::printf("not on %s: %s\n", host.c_str(), why.c_str());
    return kSkipped;
  }
  std::vector<std::string> problems =
      case_folder::Check(folder, case_folder::ReadResult(result), host);
  Print(problems);
  return problems.empty() ? 0 : 1;
}

int Compare(const fs::path& onLinux, const fs::path& other) {
  int differ = 0;
  int cut = 0;
  int count = 0;
  std::map<std::string, int> statuses;
  for (const fs::path& folder : case_folder::All(onLinux)) {
    const std::string name = folder.filename().string();
    const case_folder::Result expected = case_folder::ReadResult(folder);
    ++count;
    ++statuses[expected.status ? std::to_string(*expected.status) : "none"];
    std::vector<std::string> problems =
        case_folder::Compare(expected, case_folder::ReadResult(other / name), &cut);
    if (problems.empty()) continue;
    ++differ;
    std::printf("DIFF %s\n", name.c_str());
    Print(problems);
  }
  std::string shown;
  for (const auto& [status, times] : statuses)
    shown += (shown.empty() ? "" : ", ") + status + ": " + std::to_string(times);
  std::printf("%d inputs, %d differ; statuses %s; %d scratch files cut at another length\n", count,
              differ, shown.c_str(), cut);
  return differ == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: case_check [--host HOST] plan CASES WORK\n"
               "       case_check lay FOLDER DIR\n"
               "       case_check [--host HOST] check FOLDER RESULT\n"
               "       case_check compare LINUX OTHER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string host = "linux";
  if (args.size() >= 2 && args[0] == "--host") {
    host = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (host != "linux" && host != "windows" && host != "dos" && host != "web") return Usage();
  try {
    if (args.size() == 3 && args[0] == "plan") return Plan(host, args[1], args[2]);
    if (args.size() == 3 && args[0] == "lay") return Lay(args[1], args[2]);
    if (args.size() == 3 && args[0] == "check") return Check(host, args[1], args[2]);
    if (args.size() == 3 && args[0] == "compare") return Compare(args[1], args[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "case_check: %s\n", error.what());
    return 2;
  }
  return Usage();
}
