// SPDX-License-Identifier: MIT
// The command line's options, by the real binary (the drv-* case folders
// hold the rest of the command line): the dry run and the new file written
// elsewhere, held against the real run on the inputs of every case folder
// that names one file: the dry run ends with the real run's status and
// standard output and leaves the folder as it was; --output - gives the
// real run's new file, byte for byte, and leaves the folder as it was too.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/run_binary.h"
#include "support/case_folder.h"

namespace e2e {
namespace {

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
