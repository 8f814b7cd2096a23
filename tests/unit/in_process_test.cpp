// SPDX-License-Identifier: MIT
// Whole runs in-process, over a file system in memory.
#include "support/in_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/memory_host.h"
#include "support/read_bytes.h"

namespace {

using testing_host::MemoryHost;
using testing_host::ReadBytes;
using testing_host::RunInProcess;

// The sectioned file the legacy stage hands to the keyed stage: it is the
// file the keyed stage deletes at its end.
class LegacyIntermediate : public ::testing::TestWithParam<const char*> {};

TEST_P(LegacyIntermediate, IsTheExpectedSectionedFile) {
  const std::filesystem::path cases = std::filesystem::path(QM_CASES) / GetParam() / "in";
  MemoryHost host;
  for (const char* name : {"MY.CFG", "MY.COL", "MY.KEY"})
    if (std::filesystem::exists(cases / name)) host.files[name] = ReadBytes(cases / name);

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

TEST(InProcess, NoArgumentShowsUsage) {
  MemoryHost host;
  EXPECT_EQ(0, RunInProcess(host, "  \t"));
  EXPECT_EQ(
      "Usage: QM_UPGRD CfgName[.CFG]\r\nQM_Upgrade converts option files of Quillmar "
      "V2.1 up to V2.4 into V2.5 format.\r\n",
      host.out);
}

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

}  // namespace
