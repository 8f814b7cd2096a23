// SPDX-License-Identifier: MIT
#include "textio/bounded.h"

#include <gtest/gtest.h>

#include <string>

// The marked first character shows which end survives: 300 characters are cut to 79 in a
// ShortString and to 255 in a LongString.
TEST(Bounded, StoringMoreThanTheCapacityKeepsTheFirstCharacters) {
  std::string long_text(300, 'x');
  long_text[0] = 'a';
  ShortString s(long_text);
  EXPECT_EQ(79u, s.size());
  EXPECT_EQ('a', s[0]);
  LongString l(long_text);
  EXPECT_EQ(255u, l.size());
  l.Append("more");
  EXPECT_EQ(255u, l.size());
}

TEST(Bounded, ACharacterAppendedToAFullStringIsDropped) {
  LongString full(std::string(255, 'x'));
  full.Append(';');
  EXPECT_EQ(std::string(255, 'x'), full.view());
  full.Append("more");
  EXPECT_EQ(std::string(255, 'x'), full.view());
  LongString oneShort(std::string(254, 'x'));
  oneShort.Append(';');
  EXPECT_EQ(std::string(254, 'x') + ";", oneShort.view());
}

// The parts make 401 characters: '=' lands at index 200, and only 54 characters of the second part
// fit, at 201 to 254.
TEST(Bounded, JoinCutsTheComposedLineAt255) {
  std::string part(200, 'a');
  LongString line = Join(part, "=", part);
  EXPECT_EQ(255u, line.size());
  EXPECT_EQ('=', line[200]);
  EXPECT_EQ('a', line[254]);
}

// Indexes count from 0. At 1, 'X' pushes 'd' out; at 2 in "ab", the index equals the length and
// the character is appended.
TEST(Bounded, InsertIntoAFullStringDropsItsLastCharacter) {
  Bounded<4> s("abcd");
  s.Insert(1, 'X');
  EXPECT_EQ("aXbc", s.view());
  s.Insert(4, 'Y');  // beyond the capacity: not made
  EXPECT_EQ("aXbc", s.view());
  Bounded<4> t("ab");
  t.Insert(2, 'c');
  EXPECT_EQ("abc", t.view());
}

TEST(Bounded, AnEmptyLineStartsWithNothing) {
  EXPECT_FALSE(StartsWith("", '['));
  EXPECT_TRUE(StartsWith("[x", '['));
  EXPECT_FALSE(StartsWith(" [x", '['));
}
