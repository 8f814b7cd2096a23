// SPDX-License-Identifier: MIT
// The layouts' conversions by the real binary: the case folders of cases/,
// each run and checked by the one reader of case folders (see README.md and
// support/case_folder.h), and a new file of a megabyte, which no case folder
// holds, every byte of it reaching the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/case_folder.h"
#include "support/file_size_limit.h"
#include "support/tool_lines.h"

namespace e2e {
namespace {

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const fs::path& folder : case_folder::All()) names.push_back(folder.filename().string());
  return names;
}

class CaseFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFolder, GivesExpectedFilesOutputAndStatus) {
  const std::string host = TestedHost();
  std::string why = case_folder::WhyNotOn(case_folder::Named(GetParam()), host);
  if (!why.empty()) GTEST_SKIP() << "not on " << host << ": " << why;
  TempDir work;
  const fs::path folder = case_folder::Prepared(case_folder::Named(GetParam()), work.path());
  TempDir dir;
  case_folder::Lay(folder, dir.path());

  Outcome outcome = RunBinary(QM_BINARY, case_folder::Arguments(folder), dir.path());

  case_folder::Result result{Tree(dir.path()), outcome.out, outcome.status, outcome.err};
  // Wine may add lines of its own on standard error ("wine: ...", or
  // "0024:fixme:..."), which are left out.
  if (host == "windows") {
    std::string own;
    for (std::size_t at = 0; at < outcome.err.size();) {
      std::size_t end = outcome.err.find('\n', at);
      end = end == std::string::npos ? outcome.err.size() : end + 1;
      const std::string line = outcome.err.substr(at, end - at);
      const std::size_t colon = line.find(':');
      const bool wines = line.rfind("wine:", 0) == 0 ||
                         (colon == 4 && line.find_first_not_of("0123456789abcdef") == 4);
      if (!wines) own += line;
      at = end;
    }
    result.err = own;
  }
  for (const std::string& problem : case_folder::Check(folder, result, host))
    ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFolder, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A megabyte and one byte: more than any write buffer of a power of two up
// to a megabyte, and one byte past a multiple of it.
TEST(LargeFile, EveryByteOfANewFileOfAMegabyteReachesTheDisk) {
  const fs::path folder = case_folder::Named("v24-tools-to-eof");
  std::string input = case_folder::InFile(folder, "MY.CFG");
  std::string expected = case_folder::OutFile(folder, "MY.CFG");
  const std::size_t size = (std::size_t(1) << 20) + 1;
  std::vector<std::string> tools = testing_host::ToolLinesTaking(size - expected.size());
  testing_host::AddTools(tools, input, expected);
  ASSERT_EQ(size, expected.size());
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::max(input.size(), expected.size()));
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  std::map<std::string, std::string> tree = Tree(dir.path());
  EXPECT_EQ(2u, tree.size());
  EXPECT_EQ(size, tree["MY.CFG"].size());
  EXPECT_TRUE(expected == tree["MY.CFG"]);  // too long to show
  EXPECT_TRUE(input == tree["MY.OLD"]);
}

}  // namespace
}  // namespace e2e
