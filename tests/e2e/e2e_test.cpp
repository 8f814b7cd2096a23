// SPDX-License-Identifier: MIT
// The case folders of cases/, each run by the real binary (see README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "e2e/run_binary.h"

namespace e2e {
namespace {

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(QM_CASES))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Arguments(const fs::path& file) {
  std::vector<std::string> args;
  if (!fs::exists(file)) return args;
  std::string text = ReadBytes(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += char(c);
    }
  }
  return shown;
}

// Expects the same bytes, shown as text. Of long ones only a window around
// the first difference is shown: a run that wrote without end must not flood
// the log.
void ExpectSameBytes(const std::string& expected, const std::string& actual,
                     const std::string& what) {
  constexpr std::size_t kShown = 4 << 10;
  if (expected == actual) return;
  if (expected.size() <= kShown && actual.size() <= kShown) {
    EXPECT_EQ(Shown(expected), Shown(actual)) << what;
    return;
  }
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
    ++first;
  std::size_t from = first > kShown / 4 ? first - kShown / 4 : 0;
  auto window = [&](const std::string& bytes) {
    return Shown(bytes.substr(std::min(from, bytes.size()), kShown));
  };
  EXPECT_EQ(window(expected), window(actual))
      << what << ": " << expected.size() << " bytes expected, " << actual.size()
      << " found, the first difference at byte " << first << "; shown from byte " << from;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether the case runs against the binary under test: a case that holds
// for some hosts only names them (blank-separated) in the first line of its
// `hosts` file. Otherwise `*why` says why not: the second line of `hosts`,
// or else the case's `about`.
bool RunsHere(const fs::path& folder, std::string* why) {
  if (!fs::exists(folder / "hosts")) return true;
  std::vector<std::string> hosts = Lines(ReadBytes(folder / "hosts"));
  std::istringstream names(hosts.empty() ? "" : hosts[0]);
  for (std::string name; names >> name;)
    if (name == TestedHost()) return true;
  *why = hosts.size() > 1 && !hosts[1].empty() ? hosts[1] : ReadBytes(folder / "about");
  while (!why->empty() && std::isspace(static_cast<unsigned char>(why->back()))) why->pop_back();
  return false;
}

class CaseFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFolder, GivesExpectedFilesOutputAndStatus) {
  const fs::path folder = fs::path(QM_CASES) / GetParam();
  std::string why;
  if (!RunsHere(folder, &why)) GTEST_SKIP() << "not on " << TestedHost() << ": " << why;
  TempDir dir;
  if (fs::exists(folder / "in")) fs::copy(folder / "in", dir.path(), fs::copy_options::recursive);

  Outcome outcome = RunBinary(QM_BINARY, Arguments(folder / "args"), dir.path());

  EXPECT_EQ(std::stoi(ReadBytes(folder / "status")), outcome.status);
  if (fs::exists(folder / "stdout.prefix")) {
    std::string prefix = ReadBytes(folder / "stdout.prefix");
    ExpectSameBytes(prefix, outcome.out.substr(0, prefix.size()), "standard output");
  } else {
    std::string expected = fs::exists(folder / "stdout") ? ReadBytes(folder / "stdout") : "";
    ExpectSameBytes(expected, outcome.out, "standard output");
  }

  std::map<std::string, std::string> expected =
      fs::exists(folder / "out") ? Tree(folder / "out") : std::map<std::string, std::string>{};
  std::map<std::string, std::string> actual = Tree(dir.path());
  for (auto it = expected.begin(); it != expected.end();) {
    const std::string& name = it->first;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".any") == 0) {
      std::string real = name.substr(0, name.size() - 4);
      EXPECT_TRUE(actual.count(real)) << real << " should exist";
      actual.erase(real);
      it = expected.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    ExpectSameBytes(bytes, found->second, "in " + name);
  }
  for (const auto& [name, bytes] : actual)
    EXPECT_TRUE(expected.count(name)) << name << " should not exist";
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFolder, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
