// SPDX-License-Identifier: MIT
// The layouts' conversions: a number of an option file's line, in decimal or
// in hex after "$", read as a signed 16-bit value (a malformed one is 0), held
// against a table of cases.
#include "textio/number.h"

#include <gtest/gtest.h>

#include "support/param_label.h"

// Checks ParseNumber row by row: each entry of the table pairs a text with the value it must give,
// and the parameterised test runs once per entry. A malformed text and a number whose low 16 bits
// are zero both expect 0, so the result alone does not tell "1x" from "65536".
struct NumberCase {
  const char* label;
  const char* text;
  // The value after reduction to 16 bits, not the number as written: "70000" expects 70000 - 65536
  // = 4464.
  int value;
  // GoogleTest finds this by argument-dependent lookup and prints the label in place of the
  // struct's raw bytes.
  friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.label; }
};

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Decimal numbers wrap only within the signed 32-bit range: "-32769" gives 32767, but
// "-2147483649" gives 0, though its low 16 bits would be -1. Hex keeps its low 16 bits even at
// twelve digits. The value sets the decimal limit, not the length: 21 characters of mostly zeros
// still give 12.
TEST_P(ParseNumberTest, GivesTheSigned16BitValue) {
  // The text is added to a failure because PrintTo shows only the label.
  EXPECT_EQ(GetParam().value, ParseNumber(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberTest,
    ::testing::Values(
        NumberCase{"leading_blanks", "  12", 12}, NumberCase{"trailing_blank", "12 ", 0},
        NumberCase{"empty", "", 0}, NumberCase{"blanks_only", "   ", 0},
        NumberCase{"plus_alone", "+", 0}, NumberCase{"minus_alone", "-", 0},
        NumberCase{"dollar_alone", "$", 0}, NumberCase{"minus_dollar_alone", "-$", 0},
        NumberCase{"negative", "-5", -5}, NumberCase{"plus_sign", "+7", 7},
        NumberCase{"hex", "$1F", 31}, NumberCase{"hex_lower_case", "$1f", 31},
        NumberCase{"negative_hex", "-$1F", -31}, NumberCase{"four_digits", "3340", 3340},
        NumberCase{"leading_tab", "\t1", 0}, NumberCase{"trailing_letter", "1x", 0},
        NumberCase{"bad_hex_digit", "$G", 0}, NumberCase{"two_signs", "+-5", 0},
        NumberCase{"sign_after_dollar", "$-1", 0}, NumberCase{"int16_max", "32767", 32767},
        NumberCase{"int16_max_plus_1", "32768", -32768}, NumberCase{"uint16_max", "65535", -1},
        NumberCase{"uint16_max_plus_1", "65536", 0}, NumberCase{"seventy_thousand", "70000", 4464},
        NumberCase{"int16_min_minus_1", "-32769", 32767}, NumberCase{"int32_max", "2147483647", -1},
        NumberCase{"int32_max_plus_1", "2147483648", 0}, NumberCase{"int32_min", "-2147483648", 0},
        NumberCase{"int32_min_minus_1", "-2147483649", 0},
        NumberCase{"twenty_digits", "99999999999999999999", 0},
        NumberCase{"leading_zeros", "000000000000000000012", 12},
        NumberCase{"hex_ffff", "$FFFF", -1}, NumberCase{"hex_eight_digits", "$12345678", 0x5678},
        NumberCase{"hex_twelve_digits", "$123456789ABC", -25924},  // 0x9ABC
        NumberCase{"hex_8000", "$8000", -32768},
        // The edges of the digit ranges: the bytes next to 0-9, A-F and a-f.
        NumberCase{"colon_after_digit", "1:", 0}, NumberCase{"slash_after_digit", "1/", 0},
        NumberCase{"hex_g", "$1g", 0}, NumberCase{"hex_at_sign", "$1@", 0},
        NumberCase{"hex_backquote", "$1`", 0}, NumberCase{"hex_colon", "$1:", 0},
        NumberCase{"hex_a_lower", "$a", 10}, NumberCase{"hex_a_upper", "$A", 10},
        NumberCase{"hex_nine", "$9", 9}, NumberCase{"hex_mixed_case", "$fF", 255},
        NumberCase{"leading_zero", "09", 9}),
    testing_host::ByLabel());
