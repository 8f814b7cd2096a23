// SPDX-License-Identifier: MIT
// Faults, in-process: every file operation of a whole run failed in turn,
// with each kind of error, over a file system in memory
// (support/fault_host.h): the user's option file must survive every one of
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/fault_host.h"
#include "support/in_process.h"
#include "support/read_bytes.h"
#include "support/whole_runs.h"
#include "textio/text_file.h"

namespace {

using testing_host::FaultHost;
using testing_host::RunInProcess;

using Input = testing_host::WholeRun;

constexpr int kErrors[] = {
    host::kFileNotFound, host::kAccessDenied,   host::kDiskWriteError,
    host::kDataError,    host::kWriteProtected, host::kTooManyOpenFiles,
};

void Lay(FaultHost& host, const Input& input) {
  for (const auto& [name, bytes] : input.files) host.files["SHELL\\" + name] = bytes;
  host.files["OTHER.TXT"] = "not ours\r\n";
}

bool StartsWithText(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(FaultInjection, NoFailedOperationLosesTheOptionFile) {
  const std::regex runtimeError("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  int checked = 0;
  int closesFailed = 0;
  int commitsFailed = 0;
  // The long run is two and a half text buffers, in and out.
  for (const Input& input : testing_host::WholeRuns(5 * TextFile::kBufferSize / 2)) {
    FaultHost clean(0, 0);
    Lay(clean, input);
    ASSERT_EQ(0, RunInProcess(clean, "SHELL\\MY"));
    EXPECT_EQ("", clean.touchedOpenFile());
    const int operations = clean.operations();
    std::printf("%s run: %d file operations\n", input.label, operations);

    for (int k = 1; k <= operations; ++k) {
      for (int error : kErrors) {
        SCOPED_TRACE(std::string(input.label) + ", operation " + std::to_string(k) + ", error " +
                     std::to_string(error));
        FaultHost host(k, error);
        Lay(host, input);
        const int status = RunInProcess(host, "SHELL\\MY");
        ++checked;
        SCOPED_TRACE("failed: " + host.failed());
        ASSERT_FALSE(host.failed().empty());
        // Nothing is renamed or deleted while still open.
        EXPECT_EQ("", host.touchedOpenFile());

        const std::string& original = input.files.at("MY.CFG");
        if (host.failed() == "Open SHELL\\MY.COL" || host.failed() == "Open SHELL\\MY.KEY") {
          // A companion file that cannot be opened is no error.
          EXPECT_EQ(0, status);
          EXPECT_EQ(original, host.files["SHELL\\MY.OLD"]);
        } else if (k <= 2) {
          // The option file's folder, or the option file itself.
          EXPECT_EQ(error, status);
          EXPECT_EQ(0, host.operationsAfterFailure());
          EXPECT_EQ("Error opening configuration file.\r\n", host.out);
        } else {
          EXPECT_EQ(error, status);
          // The run ends at once: nothing more is opened, written, renamed
          // or deleted.
          EXPECT_EQ(0, host.operationsAfterFailure());
          std::size_t last = host.out.rfind("Runtime error ");
          ASSERT_NE(std::string::npos, last) << host.out;
          std::smatch match;
          std::string tail = host.out.substr(last);
          ASSERT_TRUE(std::regex_match(tail, match, runtimeError)) << tail;
          EXPECT_EQ(error, std::stoi(match[1]));
          EXPECT_TRUE(StartsWithText(clean.out, host.out.substr(0, last))) << host.out;
        }

        if (host.failed() == "Close SHELL\\upgrade.tmp") {
          // The file written was not put in place: it is still the scratch
          // file, and MY.CFG, if there, is not the new file.
          ++closesFailed;
          EXPECT_EQ(1u, host.files.count("SHELL\\upgrade.tmp"));
          auto now = host.files.find("SHELL\\MY.CFG");
          EXPECT_TRUE(now == host.files.end() || now->second != clean.files.at("SHELL\\MY.CFG"));
        }

        auto cfg = host.files.find("SHELL\\MY.CFG");
        auto old = host.files.find("SHELL\\MY.OLD");
        EXPECT_TRUE((cfg != host.files.end() && cfg->second == original) ||
                    (old != host.files.end() && old->second == original));
        for (const auto& [name, bytes] : input.files) {
          if (name != "MY.CFG") {
            EXPECT_EQ(bytes, host.files["SHELL\\" + name]);
          }
        }
        // Nothing is renamed after a failed sync: the new file is still the
        // scratch file.
        if (StartsWithText(host.failed(), "Commit SHELL\\upgrade.tmp")) {
          ++commitsFailed;
          EXPECT_EQ(1u, host.files.count("SHELL\\upgrade.tmp"));
        }
        EXPECT_EQ("not ours\r\n", host.files["OTHER.TXT"]);
        for (const auto& [name, bytes] : host.files)
          EXPECT_TRUE(name == "OTHER.TXT" || StartsWithText(name, "SHELL\\")) << name;
      }
    }
  }
  std::printf(
      "%d injected faults checked, %d of them at the close of upgrade.tmp, %d at its commit\n",
      checked, closesFailed, commitsFailed);
  // Each branch above met the failure it checks.
  EXPECT_GT(closesFailed, 0);
  EXPECT_GT(commitsFailed, 0);
}

}  // namespace
