// SPDX-License-Identifier: MIT
// The layouts' conversions through whole runs in-process, over a file
// system in memory: the sectioned file the legacy stage hands to the keyed
// stage, a second run that starts from a fresh state, and new files that end
// at the write buffer's edge, one byte before it or one after it. The case
// folders (e2e/cases/) hold the conversions themselves, run in-process by
// support/in_process.h too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/case_folder.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "support/read_bytes.h"
#include "support/tool_lines.h"
#include "textio/text_file.h"

namespace {

using testing_host::MemoryHost;
using testing_host::ReadBytes;
using testing_host::RunInProcess;

// The sectioned file the legacy stage hands to the keyed stage: it is the
// file the keyed stage deletes at its end.
class LegacyIntermediate : public ::testing::TestWithParam<const char*> {};

TEST_P(LegacyIntermediate, IsTheExpectedSectionedFile) {
  MemoryHost host;
  host.files = case_folder::In(case_folder::Named(GetParam()));

  EXPECT_EQ(0, RunInProcess(host, "MY"));

  ASSERT_EQ(1u, host.deleted.size());
  EXPECT_EQ("MY.CFG", host.deleted[0].first);
  EXPECT_EQ(
      ReadBytes(std::string(QM_FIXTURES) + "/legacy-intermediate/" + GetParam() + ".sectioned"),
      host.deleted[0].second);
}

// Named like the case folder's own test, leg_v22_companions.
INSTANTIATE_TEST_SUITE_P(Cases, LegacyIntermediate,
                         ::testing::Values("leg-v22-companions", "leg-v23-dvips"),
                         [](const ::testing::TestParamInfo<const char*>& folder) {
                           std::string name = folder.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(InProcess, ASecondRunStartsFromAFreshState) {
  for (int run = 0; run < 2; ++run) {
    MemoryHost host;
    host.files["MY.CFG"] = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
    EXPECT_EQ(0, RunInProcess(host, "MY"));
    EXPECT_EQ(0, host.OpenHandles());
    EXPECT_EQ(1u, host.files.count("MY.OLD"));
    EXPECT_EQ(0u, host.files.count("upgrade.tmp"));
  }
}

// New files of one byte less, exactly, and one byte more than a multiple of
// the write buffer: every byte reaches the file, the last one too.
class OutputAtTheBufferEdge : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OutputAtTheBufferEdge, ReachesTheFileWhole) {
  const std::filesystem::path folder = case_folder::Named("v24-tools-to-eof");
  std::string input = case_folder::InFile(folder, "MY.CFG");
  std::string expected = case_folder::OutFile(folder, "MY.CFG");
  ASSERT_LT(expected.size() + 64, GetParam());
  std::vector<std::string> tools = testing_host::ToolLinesTaking(GetParam() - expected.size());
  testing_host::AddTools(tools, input, expected);
  ASSERT_EQ(GetParam(), expected.size());
  MemoryHost host;
  host.files["MY.CFG"] = input;

  EXPECT_EQ(0, RunInProcess(host, "MY"));

  EXPECT_EQ(GetParam(), host.files["MY.CFG"].size());
  const std::string& written = host.files["MY.CFG"];
  auto differ = std::mismatch(expected.begin(), expected.end(), written.begin(), written.end());
  EXPECT_TRUE(expected == written)
      << "first difference at byte " << (differ.first - expected.begin());
  EXPECT_TRUE(input == host.files["MY.OLD"]);
  EXPECT_EQ(0u, host.files.count("upgrade.tmp"));
}

// The buffer's edge at every place of a line: in "Tool ", in the value that
// is copied a block at a time, in the CR LF, and just after it.
TEST(OutputAtTheBufferEdge, MayFallAnywhereInALine) {
  const std::filesystem::path folder = case_folder::Named("v24-tools-to-eof");
  const std::string input = case_folder::InFile(folder, "MY.CFG");
  const std::string expected = case_folder::OutFile(folder, "MY.CFG");
  const std::size_t inputAt = testing_host::ToolsStart(input);
  const std::size_t outputAt = testing_host::ProgramsStart(expected);
  const std::vector<std::string> crossing = {"X=" + std::string(198, 'x')};
  const std::size_t crossingSize = testing_host::AsToolOutput(crossing).size();
  for (std::size_t into = 0; into <= crossingSize; ++into) {
    SCOPED_TRACE("the edge " + std::to_string(into) + " bytes into the line");
    std::vector<std::string> tools =
        testing_host::ToolLinesTaking(TextFile::kBufferSize - outputAt - into);
    tools.insert(tools.end(), crossing.begin(), crossing.end());
    MemoryHost host;
    host.files["MY.CFG"] = std::string(input).insert(inputAt, testing_host::AsInput(tools));
    std::string want = std::string(expected).insert(outputAt, testing_host::AsToolOutput(tools));

    ASSERT_EQ(0, RunInProcess(host, "MY"));

    const std::string& written = host.files["MY.CFG"];
    auto differ = std::mismatch(want.begin(), want.end(), written.begin(), written.end());
    ASSERT_TRUE(want == written) << "first difference at byte " << (differ.first - want.begin());
  }
}

constexpr std::size_t kBuffer = TextFile::kBufferSize;
INSTANTIATE_TEST_SUITE_P(Sizes, OutputAtTheBufferEdge,
                         ::testing::Values(kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer - 1,
                                           2 * kBuffer, 2 * kBuffer + 1, 3 * kBuffer + 1));

}  // namespace
