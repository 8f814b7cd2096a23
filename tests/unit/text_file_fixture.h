// SPDX-License-Identifier: MIT
// A text file over a host in memory, for the tests of the text file's rules
// and of the messages its operations write.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "state/file_system.h"
#include "support/memory_host.h"
#include "textio/text_file.h"

namespace testing_host {

class TextFileTest : public ::testing::Test {
 protected:
  void Open(const std::string& bytes) {
    host_.files["F"] = bytes;
    host::SetCurrent(&host_);
    AssignName(file_, "F");
    ASSERT_EQ(0, TryOpenRead(file_, host::FileRole::kOptionFile, Loc::kOpenOptionFile));
  }
  std::string Line(std::size_t capacity = 255) {
    LongString line;
    ReadLine(file_, line, capacity);
    return std::string(line.view());
  }
  void TearDown() override { host::SetCurrent(nullptr); }

  testing_host::MemoryHost host_;
  TextFile file_;
};

}  // namespace testing_host
