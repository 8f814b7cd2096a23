// SPDX-License-Identifier: MIT
// Names for the rows of a table of cases: made from the row's text, so that
// a row keeps its name from build to build, and short enough to read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testing_host {

// The text quoted with its control bytes escaped; a long text by its two
// ends and its length.
inline std::string RowName(std::string_view text) {
  auto quoted = [](std::string_view part) { return ::testing::PrintToString(std::string(part)); };
  if (text.size() <= 60) return quoted(text);
  return quoted(text.substr(0, 24)) + "..." + quoted(text.substr(text.size() - 24)) + " (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace testing_host
