// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "legacy/legacy_upgrade.h"
#include "support/row_name.h"

struct DollarCase {
  std::string before;
  std::string after;
};

// Names each row by its text, so that a row keeps its name from build to build.
void PrintTo(const DollarCase& row, std::ostream* out) {
  *out << testing_host::RowName(row.before);
}

class TranslateDollarMacrosTest : public ::testing::TestWithParam<DollarCase> {};

TEST_P(TranslateDollarMacrosTest, RewritesThePairs) {
  ShortString T(GetParam().before);
  TranslateDollarMacros(T);
  EXPECT_EQ(GetParam().after, T.view());
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranslateDollarMacrosTest,
    ::testing::Values(DollarCase{"$P $e", "%p %Ne"}, DollarCase{"-o $F", "-o %df"},
                      DollarCase{"$e$p$E$I", "%Ne%Np%e%di"}, DollarCase{"$x$x", "%Ep%Ep"},
                      DollarCase{"$$x", "%$x"}, DollarCase{"$$F", "%$F"},
                      DollarCase{"$$$F", "%$%df"}, DollarCase{"$Q", "$Q"}, DollarCase{"$X", "$X"},
                      DollarCase{"$ $P", "$ %p"}, DollarCase{"a$", "a$"}, DollarCase{"$", "$"},
                      DollarCase{"$F$", "%df$"}, DollarCase{"$Q$P", "$Q%p"},
                      DollarCase{Repeat("$F", 39) + "x", Repeat("%df", 26) + "$"},
                      DollarCase{std::string(77, 'a') + "$F", std::string(77, 'a') + "%d"}));
