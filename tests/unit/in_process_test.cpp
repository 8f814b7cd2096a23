// Whole runs in-process, over a file system in memory.
#include "support/in_process.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_host.h"

namespace {

using testing_host::MemoryHost;
using testing_host::RunInProcess;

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
