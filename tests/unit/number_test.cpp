// SPDX-License-Identifier: MIT
#include "textio/number.h"

#include <gtest/gtest.h>

#include <string>

#include "support/row_name.h"

struct NumberCase {
  const char* text;
  int value;
};

// Names each row by its text, so that a row keeps its name from build to build.
void PrintTo(const NumberCase& row, std::ostream* out) {
  *out << testing_host::RowName(row.text) << " gives " << row.value;
}

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, GivesTheSigned16BitValue) {
  EXPECT_EQ(GetParam().value, ParseNumber(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberTest,
    ::testing::Values(
        NumberCase{"  12", 12}, NumberCase{"12 ", 0}, NumberCase{"", 0}, NumberCase{"   ", 0},
        NumberCase{"+", 0}, NumberCase{"-", 0}, NumberCase{"$", 0}, NumberCase{"-$", 0},
        NumberCase{"-5", -5}, NumberCase{"+7", 7}, NumberCase{"$1F", 31}, NumberCase{"$1f", 31},
        NumberCase{"-$1F", -31}, NumberCase{"3340", 3340}, NumberCase{"\t1", 0},
        NumberCase{"1x", 0}, NumberCase{"$G", 0}, NumberCase{"+-5", 0}, NumberCase{"$-1", 0},
        NumberCase{"32767", 32767}, NumberCase{"32768", -32768}, NumberCase{"65535", -1},
        NumberCase{"65536", 0}, NumberCase{"70000", 4464}, NumberCase{"-32769", 32767},
        NumberCase{"2147483647", -1}, NumberCase{"2147483648", 0}, NumberCase{"-2147483648", 0},
        NumberCase{"-2147483649", 0}, NumberCase{"99999999999999999999", 0},
        NumberCase{"000000000000000000012", 12}, NumberCase{"$FFFF", -1},
        NumberCase{"$12345678", 0x5678}, NumberCase{"$123456789ABC", -25924},  // 0x9ABC
        NumberCase{"$8000", -32768},
        // The edges of the digit ranges: the bytes next to 0-9, A-F and a-f.
        NumberCase{"1:", 0}, NumberCase{"1/", 0}, NumberCase{"$1g", 0}, NumberCase{"$1@", 0},
        NumberCase{"$1`", 0}, NumberCase{"$1:", 0}, NumberCase{"$a", 10}, NumberCase{"$A", 10},
        NumberCase{"$9", 9}, NumberCase{"$fF", 255}, NumberCase{"09", 9}));
