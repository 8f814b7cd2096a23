// SPDX-License-Identifier: MIT
// Faults, in-process: the power cut at every file operation of a whole run,
// and every disk that may be found after it (support/power_cut_host.h): the
// previous content is always there, and a NAME.CFG that is not the previous
// file is a complete one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/in_process.h"
#include "support/power_cut_host.h"
#include "support/read_bytes.h"
#include "support/whole_runs.h"
#include "textio/text_file.h"

namespace {

using testing_host::PowerCutHost;
using testing_host::RunInProcess;
using Disk = PowerCutHost::Disk;
using Input = testing_host::WholeRun;

void Lay(PowerCutHost& host, const Input& input) {
  for (const auto& [name, bytes] : input.files) host.files["SHELL\\" + name] = bytes;
  host.files["OTHER.TXT"] = "not ours\r\n";
  host.Settle();
}

// What a complete run gives.
struct Expected {
  Disk completed;                           // every file after the run
  std::optional<std::string> intermediate;  // the sectioned file of a legacy upgrade
};

std::string Describe(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "missing";
}

std::optional<std::string> Find(const Disk& disk, const std::string& name) {
  auto file = disk.find(name);
  if (file == disk.end()) return std::nullopt;
  return file->second;
}

// Empty when the disk keeps the promise, else what is wrong with it.
std::string Problem(const Input& input, const Expected& expected, const Disk& disk, bool ended) {
  if (ended) return disk == expected.completed ? "" : "the completed run is not on the disk";
  const std::string& original = input.files.at("MY.CFG");
  std::optional<std::string> cfg = Find(disk, "SHELL\\MY.CFG");
  std::optional<std::string> old = Find(disk, "SHELL\\MY.OLD");
  if (cfg != original && old != original)
    return "the option file is lost: MY.CFG " + Describe(cfg) + ", MY.OLD " + Describe(old);
  if (cfg && cfg != original && cfg != expected.completed.at("SHELL\\MY.CFG") &&
      cfg != expected.intermediate)
    return "MY.CFG holds " + Describe(cfg) + ", neither the previous file nor a complete new one";
  for (const auto& [name, bytes] : input.files)
    if (name != "MY.CFG" && Find(disk, "SHELL\\" + name) != bytes) return name + " has changed";
  if (Find(disk, "OTHER.TXT") != "not ours\r\n") return "OTHER.TXT has changed";
  return "";
}

TEST(PowerCut, EveryCutLeavesThePreviousContentAndNoCutOffFile) {
  // The long run is about 1 MB, several text buffers in and out.
  for (const Input& input : testing_host::WholeRuns(4 * TextFile::kBufferSize)) {
    PowerCutHost clean(0, false);
    Lay(clean, input);
    ASSERT_EQ(0, RunInProcess(clean, "SHELL\\MY"));
    const int operations = clean.operations();
    Expected expected{clean.files, std::nullopt};
    for (const auto& [name, bytes] : clean.deleted)
      if (name == "SHELL\\MY.CFG") expected.intermediate = bytes;

    // With the syncs ignored, the same simulation must find a disk that
    // breaks the promise: that is what shows it can see the fault.
    for (bool ignoreSyncs : {false, true}) {
      SCOPED_TRACE(std::string(input.label) + (ignoreSyncs ? ", syncs ignored" : ""));
      long disks = 0;
      long broken = 0;
      std::string first;
      for (int k = 1; k <= operations + 1; ++k) {
        PowerCutHost host(k, ignoreSyncs);
        Lay(host, input);
        const int status = RunInProcess(host, "SHELL\\MY");
        const bool ended = k > operations;
        ASSERT_EQ(ended ? 0 : PowerCutHost::kPowerCut, status) << "cut at operation " << k;
        host.ForEachDisk([&](const Disk& disk) {
          ++disks;
          std::string problem = Problem(input, expected, disk, ended);
          if (problem.empty()) return;
          if (broken++ == 0) first = "cut at operation " + std::to_string(k) + ": " + problem;
        });
      }
      std::printf("%s run%s: %d file operations, %ld disks after a cut checked, %ld broken\n",
                  input.label, ignoreSyncs ? " with the syncs ignored" : "", operations, disks,
                  broken);
      if (ignoreSyncs) {
        EXPECT_NE(0, broken) << "the simulation does not see what the syncs are for";
      } else {
        EXPECT_EQ(0, broken) << first;
      }
    }
  }
}

// A folder's sync puts that folder's changes on the disk and no other's: a
// rename elsewhere may still be lost.
TEST(PowerCut, AFolderSyncKeepsTheChangesOfThatFolderAlone) {
  struct Case {
    const char* synced;  // a name in the folder synced
    bool kept;           // whether the rename in SHELL is then on the disk
  };
  const Case cases[] = {
      {"SHELL\\MY.CFG", true},       {"SHELL\\upgrade.tmp", true}, {"MY.CFG", false},
      {"SHELL\\SUB\\MY.CFG", false}, {"C:MY.CFG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.synced);
    PowerCutHost host(0, false);
    host.files["SHELL\\MY.CFG"] = "settings";
    host.Settle();
    ASSERT_EQ(0, host.Rename("SHELL\\MY.CFG", "SHELL\\MY.OLD"));
    ASSERT_EQ(0, host.CommitFolder(c.synced));
    bool lost = false;
    host.ForEachDisk([&](const Disk& disk) { lost = lost || disk.count("SHELL\\MY.OLD") == 0; });
    EXPECT_EQ(!c.kept, lost);
  }
}

}  // namespace
