// SPDX-License-Identifier: MIT
// Names each instance of a parameterised test after its parameter's short
// label, such as `BothLayouts/KeyboardBreak.EndsTheRun…/legacy`, so that a
// failing test names itself in a line that fits.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_host {

struct ByLabel {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return std::string(info.param.label);
  }
};

}  // namespace testing_host
