// SPDX-License-Identifier: MIT
// The one reader of the case folders (tests/e2e/cases/, see
// tests/e2e/README.md), for every runner: what a case lays out and asks for
// (its in/, its arguments or command tail, its expected status, output and
// files), on which hosts it holds, and the one check of what a run left
// against it. The in-process tests, the Linux and wine runs in the test
// binaries and, through the case_check tool, the DOSBox runs and the
// WebAssembly module's runs under Node all read the cases here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/read_bytes.h"

namespace case_folder {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // relative name -> bytes

// Every regular file below `root`, by relative path with "/", with its
// bytes; a symbolic link is listed with the bytes "-> target". Throws when
// the files hold more than `maxBytes` together, rather than reading them.
Files Tree(const fs::path& root, std::uintmax_t maxBytes = testing_host::kReadBackBytes);

// The folder of the cases, tests/e2e/cases/, and the case folder of that
// name in it.
fs::path Root();
fs::path Named(const std::string& name);

// Every case folder below `parent`, in name order.
std::vector<fs::path> All(const fs::path& parent = Root());

// The files the case lays into the run's folder: its in/ (none without it).
Files In(const fs::path& folder);

// One file of the case's in/, and one of its out/.
std::string InFile(const fs::path& folder, const std::string& name);
std::string OutFile(const fs::path& folder, const std::string& name);

// Lays the case's in/ into the folder `dir`, subfolders too.
void Lay(const fs::path& folder, const fs::path& dir);

// The arguments of the case: one per line of its `args` file (the last
// line needs no LF); none without the file.
std::vector<std::string> Arguments(const fs::path& folder);

// The arguments as the command tail that DOS (and the WebAssembly module)
// gives a program: each after one blank; empty without arguments.
std::string CommandTail(const fs::path& folder);

// The exit status the case asks for, and the standard output (empty
// without a `stdout` file). A case with `stdout.prefix` asks only for the
// start of it: see Check.
int Status(const fs::path& folder);
std::string Stdout(const fs::path& folder);

// Whether the case holds on some hosts only (it has a `hosts` file).
bool OnSomeHostsOnly(const fs::path& folder);

// Why the case does not run on `host` ("linux", "windows", "dos" or "web",
// the WebAssembly module), or empty when it does. A case that holds on some
// hosts only names them in its `hosts` file; a DOS batch line cannot hold
// some arguments, and the module's command tail is the DOS one, its folder
// one folder without subfolders.
std::string WhyNotOn(const fs::path& folder, const std::string& host);

// Whether the case writes its large files with a `generate` script.
bool Generates(const fs::path& folder);

// The folder to read the case from: the case folder itself, or, for a case
// with a `generate` script, a copy of it below `work` in which the script
// has written the large files. Throws when the script fails.
fs::path Prepared(const fs::path& folder, const fs::path& work);

// What a run left: the files of its folder, its standard output, and its
// exit status (none when it did not finish).
struct Result {
  Files tree;
  std::string out;
  std::optional<int> status;
  // Standard error, when the runner keeps it (the DOSBox runs do not: the
  // DOS program writes nothing there).
  std::optional<std::string> err;
};

// A result kept in a folder by a runner: `tree/` the run's folder after the
// run, `stdout` its standard output, `status` its exit status in decimal
// (DOS writes these names in upper case: they are found in either case).
Result ReadResult(const fs::path& folder);

// Every way the result differs from what the case asks for on `host`, each
// as one text; none when it passes. On DOS and in the WebAssembly module
// names are compared ignoring case, and a name must be in upper case, as DOS
// creates names, in every part that in/ did not lay out so.
std::vector<std::string> Check(const fs::path& folder, const Result& result,
                               const std::string& host);

// Every way a host's result differs from the Linux build's on the same input
// (the differential test): a name may differ in case, the Linux messages show
// "\" as "/", and the scratch file of a run that stopped holds what reached
// the disk, so one of the two need only start the other (each such file counts in `*cut`).
std::vector<std::string> Compare(const Result& onLinux, const Result& other, int* cut);

}  // namespace case_folder
