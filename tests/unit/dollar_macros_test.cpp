// SPDX-License-Identifier: MIT
// The layouts' conversions: the dollar macros of a legacy file rewritten
// into percent macros, unknown ones and lone dollars kept, a line of 79
// characters at most, held against a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "legacy/legacy_upgrade.h"
#include "support/param_label.h"

// GoogleTest finds PrintTo through the argument's type and shows a case by its label.
struct DollarCase {
  const char* label;
  std::string before;
  std::string after;
  friend void PrintTo(const DollarCase& c, std::ostream* out) { *out << c.label; }
};

class TranslateDollarMacrosTest : public ::testing::TestWithParam<DollarCase> {};

// The string is rewritten in place and holds 79 characters, so a pair that grows can push the
// line's end out.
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

// Case matters: $p gives %Np, $P gives %p. Pairs are taken from the left, so in $$F the second
// dollar is used up and F stays plain. In full_line_of_f each $F grows by one: 26 fill 78
// characters, and the 79th is a dollar whose F was pushed out, so it stays.
INSTANTIATE_TEST_SUITE_P(
    Table, TranslateDollarMacrosTest,
    ::testing::Values(
        DollarCase{"p_and_e", "$P $e", "%p %Ne"}, DollarCase{"f_after_option", "-o $F", "-o %df"},
        DollarCase{"four_in_a_row", "$e$p$E$I", "%Ne%Np%e%di"},
        DollarCase{"x_twice", "$x$x", "%Ep%Ep"}, DollarCase{"dollar_dollar_x", "$$x", "%$x"},
        DollarCase{"dollar_dollar_f", "$$F", "%$F"}, DollarCase{"three_dollars_f", "$$$F", "%$%df"},
        DollarCase{"unknown_q", "$Q", "$Q"}, DollarCase{"upper_x", "$X", "$X"},
        DollarCase{"dollar_blank", "$ $P", "$ %p"}, DollarCase{"trailing_dollar", "a$", "a$"},
        DollarCase{"dollar_alone", "$", "$"}, DollarCase{"f_then_dollar", "$F$", "%df$"},
        DollarCase{"unknown_then_p", "$Q$P", "$Q%p"},
        DollarCase{"full_line_of_f", Repeat("$F", 39) + "x", Repeat("%df", 26) + "$"},
        DollarCase{"f_cut_at_the_end", std::string(77, 'a') + "$F", std::string(77, 'a') + "%d"}),
    testing_host::ByLabel());
