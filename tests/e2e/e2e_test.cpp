// SPDX-License-Identifier: MIT
// The case folders of cases/, each run by the real binary and checked by the
// one reader of case folders (see README.md and support/case_folder.h).
#include <gtest/gtest.h>

#include <cctype>

#include "e2e/run_binary.h"
#include "support/case_folder.h"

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
                           // GoogleTest takes only letters, digits and underscores here:
                           // "v24-tools-to-eof" becomes "v24_tools_to_eof". Folders that map to
                           // the same name would clash.
                           std::string name = param.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
