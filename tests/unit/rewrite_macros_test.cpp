// SPDX-License-Identifier: MIT
// The layouts' conversions: the percent macros of a sectioned file rewritten
// into their keyed forms, within the look-ahead and never beyond 255
// characters, held against a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "keyed/keyed_upgrade.h"
#include "support/param_label.h"

// Checks how RewriteMacros changes percent macros in place, one string per case. The table feeds
// each case to a single test body, which loads the input into a LongString, rewrites it and
// compares the whole result, so text around a macro is checked as well. A failure prints the
// case's label in place of its strings.
struct MacroCase {
  const char* label;
  std::string before;
  std::string after;
  friend void PrintTo(const MacroCase& c, std::ostream* out) { *out << c.label; }
};

class RewriteMacrosTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(RewriteMacrosTest, RewritesToTheKeyedForms) {
  LongString S(GetParam().before);
  RewriteMacros(S);
  EXPECT_EQ(GetParam().after, S.view());
}

// The p goes in after the character that follows n, even when that is a percent: "%n%o" becomes
// "%n%po", and its o is then no longer rewritten as a macro. At the limit, 253 x and "%n" already
// fill 255 places, so p would be the 256th; with 252 x it takes the 255th.
INSTANTIATE_TEST_SUITE_P(
    Table, RewriteMacrosTest,
    ::testing::Values(
        MacroCase{"sm_kept", "%sm", "%sm"}, MacroCase{"ff_and_np_kept", "&%ff %Np", "&%ff %Np"},
        MacroCase{"nl_and_ol", "-x %nl %ol", "-x %nep %nlc"}, MacroCase{"n", "%n", "%np"},
        MacroCase{"o", "%o", "%nc"}, MacroCase{"percent_alone", "%", "%"},
        MacroCase{"f_alone", "%f", "%f"}, MacroCase{"trailing_percent", "a %", "a %"},
        MacroCase{"percent_percent_nl", "%%nl", "%%nep"}, MacroCase{"n_then_o", "%n%o", "%n%po"},
        MacroCase{"nx", "%nx", "%nxp"}, MacroCase{"ox", "%ox", "%nxc"},
        MacroCase{"ft", "%ft", "%ntc"}, MacroCase{"fn", "%fn", "%nic"},
        MacroCase{"fx_kept", "%fx", "%fx"}, MacroCase{"upper_n_kept", "%N", "%N"},
        MacroCase{"nlx", "%nlx", "%nepx"}, MacroCase{"olx", "%olx", "%nlcx"},
        MacroCase{"ftx_and_fnx", "%ftx %fnx", "%ntcx %nicx"}, MacroCase{"empty", "", ""},
        // The look-ahead: a "%" more than 127 characters after the previous one
        // is not found; at 127 it is.
        MacroCase{"next_percent_out_of_reach", "%a" + std::string(126, 'b') + "%n",
                  "%a" + std::string(126, 'b') + "%n"},
        MacroCase{"next_percent_in_reach", "%a" + std::string(125, 'b') + "%n",
                  "%a" + std::string(125, 'b') + "%np"},
        // Never beyond 255: a full value drops its last character, and an
        // insertion past the 255th is not made.
        MacroCase{"full_value_drops_last", "%n" + std::string(253, 'x'),
                  "%nxp" + std::string(251, 'x')},
        MacroCase{"insertion_past_255", std::string(253, 'x') + "%n", std::string(253, 'x') + "%n"},
        MacroCase{"insertion_at_255", std::string(252, 'x') + "%n", std::string(252, 'x') + "%np"}),
    testing_host::ByLabel());
