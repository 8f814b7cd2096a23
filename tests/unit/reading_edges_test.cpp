// SPDX-License-Identifier: MIT
// The layouts' conversions at the reading's edges, in-process: lines at the
// text buffer's edges, every case folder over reads that return one byte at
// a time (support/slow_read_host.h), and percent macros at the very end of a
// string.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "keyed/keyed_upgrade.h"
#include "support/case_folder.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "support/param_label.h"
#include "support/slow_read_host.h"
#include "support/whole_runs.h"
#include "textio/text_file.h"

namespace {

namespace fs = std::filesystem;
using testing_host::MemoryHost;

// Short numbered lines up to a last one whose CR LF ends `offset` bytes
// from the buffer's edge (negative: before it), then two more lines.
std::vector<std::string> LinesEndingAt(std::size_t edge, long offset) {
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  const std::size_t end = std::size_t(long(edge) + offset);
  while (end - bytes > 40) {
    lines.push_back("line " + std::to_string(lines.size()) + " of the file");
    bytes += lines.back().size() + 2;
  }
  lines.push_back(std::string(end - bytes - 2, 'e'));
  lines.push_back("next");
  lines.push_back("last");
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class BufferEdge : public ::testing::TestWithParam<long> {
 protected:
  void TearDown() override { host::SetCurrent(nullptr); }

  // Every line of `bytes`, read through a text file.
  std::vector<std::string> ReadAll(const std::string& bytes) {
    host_.files["F"] = bytes;
    host::SetCurrent(&host_);
    AssignName(file_, "F");
    EXPECT_EQ(0, TryOpenRead(file_, host::FileRole::kOptionFile, Loc::kOpenOptionFile));
    std::vector<std::string> lines;
    while (!AtEof(file_)) {
      LongString line;
      ReadLine(file_, line);
      lines.emplace_back(line.view());
    }
    return lines;
  }

  MemoryHost host_;
  TextFile file_;
};

// A CR LF that ends just before, exactly at, or just after the edge of one
// buffer or of the second, and one that straddles it (offset 1: the CR is
// the buffer's last byte).
TEST_P(BufferEdge, EveryLineIsReadOnceAndWhole) {
  for (std::size_t edge : {TextFile::kBufferSize, 2 * TextFile::kBufferSize}) {
    SCOPED_TRACE("edge at " + std::to_string(edge));
    std::vector<std::string> lines = LinesEndingAt(edge, GetParam());
    ForgetFile(file_);
    EXPECT_EQ(lines, ReadAll(Joined(lines)));
  }
}

// The file ends with the CR LF at the edge: nothing follows it.
TEST_P(BufferEdge, AFileEndingThereEndsAfterItsLastLine) {
  std::vector<std::string> lines = LinesEndingAt(TextFile::kBufferSize, GetParam());
  lines.resize(lines.size() - 2);
  EXPECT_EQ(lines, ReadAll(Joined(lines)));
  EXPECT_EQ(0x1A, ReadChar(file_));
}

INSTANTIATE_TEST_SUITE_P(Offsets, BufferEdge, ::testing::Values(-2L, -1L, 0L, 1L, 2L),
                         [](const ::testing::TestParamInfo<long>& param) {
                           long offset = param.param;
                           return offset == 0  ? std::string("at_edge")
                                  : offset < 0 ? "before_" + std::to_string(-offset)
                                               : "after_" + std::to_string(offset);
                         });

// What a run leaves: its files, its output and its status.
struct RunResult {
  int status;
  std::map<std::string, std::string> files;
  std::string out;
  bool operator==(const RunResult&) const = default;
};

template <typename Host>
RunResult RunOver(const std::map<std::string, std::string>& files, const std::string& tail) {
  Host host;
  host.files = files;
  int status = testing_host::RunInProcess(host, tail);
  return {status, host.files, host.out};
}

// Every case folder, run in-process over a host that reads one byte at a
// time, ends as it does over one that reads a buffer at a time.
TEST(SlowReads, EveryCaseEndsAsWithWholeBufferReads) {
  int compared = 0;
  for (const fs::path& folder : case_folder::All()) {
    const case_folder::Files files = case_folder::In(folder);
    if (files.empty()) continue;
    const std::string tail = case_folder::CommandTail(folder);
    SCOPED_TRACE(folder.filename().string());
    RunResult slow = RunOver<testing_host::SlowReadHost>(files, tail);
    EXPECT_EQ(RunOver<MemoryHost>(files, tail), slow);
    ++compared;
  }
  EXPECT_LT(0, compared);
}

TEST(SlowReads, ManyBuffersOfInputEndAsWithWholeBufferReads) {
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(3 * TextFile::kBufferSize)) {
    SCOPED_TRACE(run.label);
    RunResult slow = RunOver<testing_host::SlowReadHost>(run.files, "MY");
    EXPECT_EQ(0, slow.status);
    EXPECT_EQ(RunOver<MemoryHost>(run.files, "MY"), slow);
  }
}

// The rewriting with a macro as the string's last characters, or with one
// character after it; and the search's reach up to the string's end.
struct MacroAtEnd {
  const char* label;
  std::string before;
  std::string after;
  friend void PrintTo(const MacroAtEnd& c, std::ostream* out) { *out << c.label; }
};

class MacroAtTheEnd : public ::testing::TestWithParam<MacroAtEnd> {};

TEST_P(MacroAtTheEnd, IsRewrittenAsAnywhereElse) {
  LongString S(GetParam().before);
  RewriteMacros(S);
  EXPECT_EQ(GetParam().after, S.view());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MacroAtTheEnd,
    ::testing::Values(
        MacroAtEnd{"n_last", "-x %n", "-x %np"}, MacroAtEnd{"n_one_before", "-x %nl", "-x %nep"},
        MacroAtEnd{"nx_one_before", "-x %nx", "-x %nxp"}, MacroAtEnd{"o_last", "-x %o", "-x %nc"},
        MacroAtEnd{"o_one_before", "-x %ol", "-x %nlc"},
        MacroAtEnd{"ft_one_before", "-x %ft", "-x %ntc"},
        MacroAtEnd{"fn_one_before", "-x %fn", "-x %nic"},
        MacroAtEnd{"f_last_kept", "-x %f", "-x %f"},
        MacroAtEnd{"percent_last_kept", "-x %", "-x %"},
        MacroAtEnd{"percent_one_before_kept", "-x %s", "-x %s"},
        // A second macro found by the search at the end, and one before it.
        MacroAtEnd{"second_n_last", "%Bp %n", "%Bp %np"},
        MacroAtEnd{"second_n_one_before", "%Bp %nl", "%Bp %nep"},
        MacroAtEnd{"second_o_last", "%a%o", "%a%nc"},
        MacroAtEnd{"percent_percent_n_last", "%%n", "%%np"},
        MacroAtEnd{"after_a_lone_percent", "% %o", "% %nc"},
        // At the 255th character: the appended letter is dropped, the one
        // inserted within the string takes the last place.
        MacroAtEnd{"full_n_last", std::string(253, 'x') + "%n", std::string(253, 'x') + "%n"},
        MacroAtEnd{"full_n_one_before", std::string(252, 'x') + "%nl",
                   std::string(252, 'x') + "%ne"},
        MacroAtEnd{"one_short_o_last", std::string(252, 'x') + "%o",
                   std::string(252, 'x') + "%nc"}),
    testing_host::ByLabel());

}  // namespace
