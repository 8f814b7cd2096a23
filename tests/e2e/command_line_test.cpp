// SPDX-License-Identifier: MIT
// The command line by the real binary (the drv-* case folders hold the
// runs of one set of arguments each): the names and options of a table of
// command lines, on Linux as the shell hands them over and on Windows typed
// at cmd's prompt; then the dry run and the new file written elsewhere, held
// against the real run on the inputs of every case folder that names one
// file: the dry run ends with the real run's status and standard output and
// leaves the folder as it was; --output - gives the real run's new file,
// byte for byte, and leaves the folder as it was too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "e2e/run_binary.h"
#include "support/case_folder.h"

namespace e2e {
namespace {

// A command line, and what it must upgrade: each of `upgraded` (a name
// without its .CFG) becomes the new file and keeps the old one as its .OLD;
// `written`, when given, is a new file that holds the new file; every
// other file laid stays as it was.
struct Line {
  std::vector<std::string> args;  // or on Windows, the line typed after the program
  std::vector<std::string> upgraded;
  int status;
  std::string out;
  std::string err;  // LF line ends
  std::string written = "";
};

// The run of `line` on `laid`, each file holding the version 2.4 file of
// drv-args-two, against what the line must do.
void ExpectLine(const Line& line, const std::vector<std::string>& laid, const Outcome& run,
                const fs::path& dir) {
  const fs::path fixture = case_folder::Named("drv-args-two");
  const std::string before = case_folder::InFile(fixture, "A.CFG");
  Files expected;
  for (const std::string& name : laid) expected[name] = before;
  const std::string after = case_folder::OutFile(fixture, "A.CFG");
  for (const std::string& name : line.upgraded) {
    expected[name + ".CFG"] = after;
    expected[name + ".OLD"] = before;
  }
  if (!line.written.empty()) expected[line.written] = after;
  EXPECT_EQ(line.status, run.status);
  EXPECT_EQ(line.out, run.out);
  // Lines wine adds of its own are left out, and Windows ends each with CR LF.
  std::string err;
  std::istringstream lines(run.err);
  for (std::string each; std::getline(lines, each);) {
    if (each.rfind("wine:", 0) == 0 || each.find(":fixme:") != std::string::npos) continue;
    if (!each.empty() && each.back() == '\r') each.pop_back();
    err += each + "\n";
  }
  EXPECT_EQ(line.err, err);
  EXPECT_EQ(expected, Tree(dir));
}

void Lay(const std::vector<std::string>& laid, const fs::path& dir) {
  const std::string before = case_folder::InFile(case_folder::Named("drv-args-two"), "A.CFG");
  for (const std::string& name : laid) {
    fs::create_directories((dir / name).parent_path());
    WriteBytes(dir / name, before);
  }
}

constexpr char kIgnored[] = " ignored: one option file per run; -a upgrades every name given\n";

// On Linux each argument is one name, blanks and all, and the options stand
// anywhere before "--", unless POSIXLY_CORRECT ends them at the first name.
TEST(CommandLine, EachArgumentIsOneNameAndOptionsStandAnywhere) {
  if (TestedHost() != "linux") GTEST_SKIP() << "arguments as a Linux shell hands them over";
  const std::vector<std::string> laid = {"A.CFG", "B.CFG", "My.CFG", "My Shell/MYSHELL.CFG",
                                         "-n.CFG"};
  const std::string dryA =
      "qm_upgrd: A.CFG: version 2.4; would be upgraded to version 2.5, the previous file kept "
      "as A.OLD; nothing changed\n";
  struct Posix {
    bool set;
    Line line;
  };
  const Posix table[] = {
      {false, {{"My Shell/MYSHELL"}, {"My Shell/MYSHELL"}, 0, "", ""}},
      {false, {{" \t", "A", " "}, {"A"}, 0, "", ""}},
      {false, {{"A", "-n", "-v"}, {}, 0, "", dryA}},
      {false, {{"A", "--dry-run"}, {}, 0, "", ""}},
      {false, {{"A", "-o", "NEW.CFG"}, {}, 0, "", "", "NEW.CFG"}},
      {false, {{"A", "B", "-a"}, {"A", "B"}, 0, "", ""}},
      {false,
       {{"A", "-x"},
        {},
        64,
        "",
        "qm_upgrd: -x: unknown option; qm_upgrd --help lists the options\n"}},
      {false, {{"--", "-n"}, {"-n"}, 0, "", ""}},
      {false,
       {{"A", "--", "-n", "-v"},
        {"A"},
        0,
        "",
        std::string("qm_upgrd: -n") + kIgnored + "qm_upgrd: -v" + kIgnored}},
      {true, {{"A", "-n"}, {"A"}, 0, "", std::string("qm_upgrd: -n") + kIgnored}},
      {true, {{"-a", "A", "-n"}, {"A", "-n"}, 0, "", ""}},
      {true, {{"-n", "-v", "A"}, {}, 0, "", dryA}},
  };
  for (const Posix& row : table) {
    std::string shown = row.set ? "POSIXLY_CORRECT=1" : "";
    for (const std::string& arg : row.line.args) shown += " [" + arg + "]";
    SCOPED_TRACE(shown);
    TempDir dir;
    Lay(laid, dir.path());
    if (row.set) setenv("POSIXLY_CORRECT", "1", 1);
    Outcome run = RunBinary(QM_BINARY, row.line.args, dir.path());
    unsetenv("POSIXLY_CORRECT");
    ExpectLine(row.line, laid, run, dir.path());
  }
}

// On Windows the program expands the wildcards of its names itself, as cmd
// leaves them: in name order, letters without regard to case; a name that
// matches nothing, or holds a wildcard in its folder part, is not found.
// Options stand among the names there too.
// Typed at the prompt through a batch file, as a user types them: a line
// handed to cmd as one argument would be quoted again by wine.
TEST(CommandLine, WindowsExpandsWildcardsAsTyped) {
  if (TestedHost() != "windows") GTEST_SKIP() << "cmd's prompt, under wine";
  const std::vector<std::string> laid = {"b.CFG", "C.CFG", "sub/X.CFG", "sub/Y.TXT"};
  const std::string notFound = "Error opening configuration file.\r\n";
  const Line table[] = {
      {{"-a *.CFG"}, {"b", "C"}, 0, "", ""},
      {{"*.CFG"}, {"b"}, 0, "", std::string("qm_upgrd: C.CFG") + kIgnored},
      {{"-a -v ?.cfg"},
       {"b", "C"},
       0,
       "",
       "qm_upgrd: b.CFG: version 2.4; upgraded to version 2.5; the previous file is b.OLD\n"
       "qm_upgrd: C.CFG: version 2.4; upgraded to version 2.5; the previous file is C.OLD\n"},
      {{"sub\\*.CFG -n -v"},
       {},
       0,
       "",
       "qm_upgrd: sub\\X.CFG: version 2.4; would be upgraded to version 2.5, the previous file "
       "kept as sub\\X.OLD; nothing changed\n"},
      {{"\"sub\\X*\""}, {"sub/X"}, 0, "", ""},
      {{"Q*.CFG"}, {}, 2, notFound, "qm_upgrd: Q*.CFG: not found\n"},
      {{"s*\\X"}, {}, 2, notFound, "qm_upgrd: s*\\X.CFG: not found\n"},
      {{"-a Q* C"}, {"C"}, 2, notFound, "qm_upgrd: Q*.CFG: not found\n"},
  };
  for (const Line& line : table) {
    SCOPED_TRACE(line.args[0]);
    TempDir dir;
    Lay(laid, dir.path());
    ExpectLine(line, laid, RunTypedLine(line.args[0], dir.path()), dir.path());
  }
  // With POSIXLY_CORRECT, which wine hands on, the first name ends the
  // options.
  const Line posix = {{"C.CFG -n"}, {"C"}, 0, "", std::string("qm_upgrd: -n") + kIgnored};
  TempDir dir;
  Lay(laid, dir.path());
  setenv("POSIXLY_CORRECT", "1", 1);
  Outcome run = RunTypedLine(posix.args[0], dir.path());
  unsetenv("POSIXLY_CORRECT");
  ExpectLine(posix, laid, run, dir.path());
}

// The case folders whose run names one option file the plain way: no
// options, no help, on this host, with nothing to generate.
std::vector<fs::path> NamingCases() {
  std::vector<fs::path> cases;
  for (const fs::path& folder : case_folder::All()) {
    if (case_folder::Generates(folder)) continue;
    if (!case_folder::WhyNotOn(folder, TestedHost()).empty()) continue;
    std::vector<std::string> args = case_folder::Arguments(folder);
    auto named = std::find_if(args.begin(), args.end(), [](const std::string& a) {
      return a.find_first_not_of(" \t") != std::string::npos;
    });
    if (named == args.end() || (*named)[0] == '-' || *named == "/?") continue;
    cases.push_back(folder);
  }
  return cases;
}

struct Ran {
  Outcome outcome;
  Files tree;
};

Ran RunOn(const fs::path& folder, std::vector<std::string> options) {
  TempDir dir;
  case_folder::Lay(folder, dir.path());
  std::vector<std::string> args = case_folder::Arguments(folder);
  options.insert(options.end(), args.begin(), args.end());
  Outcome outcome = RunBinary(QM_BINARY, options, dir.path());
  return {outcome, Tree(dir.path())};
}

TEST(DryRun, EndsAsTheRealRunAndLeavesTheFolderAsItWas) {
  std::string why = WhyNotRunnable();
  if (!why.empty()) GTEST_SKIP() << why;
  for (const fs::path& folder : NamingCases()) {
    SCOPED_TRACE(folder.filename().string());
    Ran real = RunOn(folder, {});
    Ran dry = RunOn(folder, {"-n"});
    EXPECT_EQ(real.outcome.status, dry.outcome.status);
    EXPECT_EQ(real.outcome.out, dry.outcome.out);
    EXPECT_EQ(case_folder::In(folder), dry.tree);
  }
}

TEST(OutputElsewhere, OnStandardOutputIsTheRealRunsNewFile) {
  std::string why = WhyNotRunnable();
  if (!why.empty()) GTEST_SKIP() << why;
  int compared = 0;
  for (const fs::path& folder : NamingCases()) {
    SCOPED_TRACE(folder.filename().string());
    Ran real = RunOn(folder, {});
    if (real.outcome.status != 0) continue;
    // The new file: the one file the real run left in the version 2.5
    // layout that was not laid out so.
    const Files laid = case_folder::In(folder);
    std::vector<std::string> made;
    for (const auto& [name, bytes] : real.tree)
      if (bytes.rfind("[Quillmar V2.5]\r\n", 0) == 0 &&
          (!laid.count(name) || laid.at(name) != bytes))
        made.push_back(name);
    ASSERT_EQ(1u, made.size());
    Ran elsewhere = RunOn(folder, {"--output", "-"});
    EXPECT_EQ(0, elsewhere.outcome.status);
    EXPECT_EQ(real.tree.at(made[0]), elsewhere.outcome.out);
    // The messages of the run, on standard error instead, among the lines
    // that say more ("qm_upgrd: "), which are the real run's.
    std::string messages, diagnostics;
    for (std::size_t at = 0; at < elsewhere.outcome.err.size();) {
      std::size_t end = elsewhere.outcome.err.find('\n', at);
      end = end == std::string::npos ? elsewhere.outcome.err.size() : end + 1;
      const std::string line = elsewhere.outcome.err.substr(at, end - at);
      (line.rfind("qm_upgrd: ", 0) == 0 ? diagnostics : messages) += line;
      at = end;
    }
    EXPECT_EQ(real.outcome.out, messages);
    EXPECT_EQ(real.outcome.err, diagnostics);
    EXPECT_EQ(laid, elsewhere.tree);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace e2e
