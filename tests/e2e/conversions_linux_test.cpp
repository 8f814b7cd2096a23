// SPDX-License-Identifier: MIT
// The layouts' conversions at the Linux build's read buffer: an option file
// with a line whose CR LF ends at the buffer's edge, one byte before it or
// after it, is read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"
#include "support/file_size_limit.h"
#include "support/tool_lines.h"
#include "textio/text_file.h"

namespace e2e {
namespace {

// An option file with a line whose CR LF ends at the read buffer's edge, or
// one byte before or after it (there the CR is the buffer's last byte).

class InputAtTheBufferEdge : public ::testing::TestWithParam<int> {};

TEST_P(InputAtTheBufferEdge, IsReadWhole) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "the Linux build's buffer size";
  const fs::path cases = case_folder::Named("v24-tools-to-eof");
  std::string input = case_folder::InFile(cases, "MY.CFG");
  std::string expected = case_folder::OutFile(cases, "MY.CFG");
  const std::size_t at = testing_host::ToolsStart(input);
  // Tool lines up to the edge, the last one's CR LF ending there.
  const std::size_t end = TextFile::kBufferSize + std::size_t(GetParam());
  std::vector<std::string> tools =
      testing_host::ToolLinesTaking(end - at, testing_host::kInOptionFile);
  ASSERT_EQ(end, at + testing_host::AsInput(tools).size());
  testing_host::AddTools(tools, input, expected);
  ASSERT_EQ("\r\n", input.substr(end - 2, 2));
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::max(input.size(), expected.size()));
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_TRUE(expected == ReadBytes(dir.path() / "MY.CFG")) << "the new file differs";
  EXPECT_TRUE(input == ReadBytes(dir.path() / "MY.OLD"));
}

INSTANTIATE_TEST_SUITE_P(Offsets, InputAtTheBufferEdge, ::testing::Values(-1, 0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == 0  ? std::string("at_edge")
                                  : param.param < 0 ? std::string("before_edge")
                                                    : std::string("across_edge");
                         });

}  // namespace
}  // namespace e2e
