// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "keyed/keyed_upgrade.h"
#include "support/row_name.h"

struct MacroCase {
  std::string before;
  std::string after;
};

// Names each row by its text, so that a row keeps its name from build to build.
void PrintTo(const MacroCase& row, std::ostream* out) {
  *out << testing_host::RowName(row.before);
}

class RewriteMacrosTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(RewriteMacrosTest, RewritesToTheKeyedForms) {
  LongString S(GetParam().before);
  RewriteMacros(S);
  EXPECT_EQ(GetParam().after, S.view());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RewriteMacrosTest,
    ::testing::Values(
        MacroCase{"%sm", "%sm"}, MacroCase{"&%ff %Np", "&%ff %Np"},
        MacroCase{"-x %nl %ol", "-x %nep %nlc"}, MacroCase{"%n", "%np"}, MacroCase{"%o", "%nc"},
        MacroCase{"%", "%"}, MacroCase{"%f", "%f"}, MacroCase{"a %", "a %"},
        MacroCase{"%%nl", "%%nep"}, MacroCase{"%n%o", "%n%po"}, MacroCase{"%nx", "%nxp"},
        MacroCase{"%ox", "%nxc"}, MacroCase{"%ft", "%ntc"}, MacroCase{"%fn", "%nic"},
        MacroCase{"%fx", "%fx"}, MacroCase{"%N", "%N"}, MacroCase{"%nlx", "%nepx"},
        MacroCase{"%olx", "%nlcx"}, MacroCase{"%ftx %fnx", "%ntcx %nicx"}, MacroCase{"", ""},
        // The look-ahead: a "%" more than 127 characters after the previous one
        // is not found; at 127 it is.
        MacroCase{"%a" + std::string(126, 'b') + "%n", "%a" + std::string(126, 'b') + "%n"},
        MacroCase{"%a" + std::string(125, 'b') + "%n", "%a" + std::string(125, 'b') + "%np"},
        // Never beyond 255: a full value drops its last character, and an
        // insertion past the 255th is not made.
        MacroCase{"%n" + std::string(253, 'x'), "%nxp" + std::string(251, 'x')},
        MacroCase{std::string(253, 'x') + "%n", std::string(253, 'x') + "%n"},
        MacroCase{std::string(252, 'x') + "%n", std::string(252, 'x') + "%np"}));
