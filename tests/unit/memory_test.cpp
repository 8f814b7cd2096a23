// SPDX-License-Identifier: MIT
// The run's memory, which is never the heap's in the core: strings of a
// fixed capacity that cut what does not fit instead of overflowing, and the
// DOS host's arena behind Resize, one block grown in place or refused, and
// the "[Formats]" table that grows by one entry where doubling finds no
// memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos_rules.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "textio/bounded.h"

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

TEST(Bounded, JoinCutsTheComposedLineAt255) {
  std::string part(200, 'a');
  LongString line = Join(part, "=", part);
  EXPECT_EQ(255u, line.size());
  EXPECT_EQ('=', line[200]);
  EXPECT_EQ('a', line[254]);
}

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

namespace {

TEST(DosHostTest, ArenaGrowsInPlaceAndRefusesWhatDoesNotFit) {
  unsigned char memory[1000];
  host::Arena arena(memory, sizeof memory);

  void* block = arena.Resize(nullptr, 100);
  ASSERT_EQ(memory, block);
  std::memset(block, 'x', 100);
  EXPECT_EQ(memory, arena.Resize(block, 1000));  // all of it, in place
  EXPECT_EQ('x', memory[99]);

  EXPECT_EQ(nullptr, arena.Resize(block, 1001));  // too large: the block stays
  EXPECT_EQ(memory, arena.Resize(block, 500));
  EXPECT_EQ(nullptr, arena.Resize(nullptr, 10));     // only one block
  EXPECT_EQ(nullptr, arena.Resize(memory + 1, 10));  // not the block
  EXPECT_EQ(nullptr, arena.Resize(block, 0));        // released
  EXPECT_EQ(nullptr, arena.Resize(block, 10));       // gone
  EXPECT_EQ(memory, arena.Resize(nullptr, 10));      // and given anew

  host::Arena none;
  EXPECT_EQ(nullptr, none.Resize(nullptr, 1));
}

// A heap that gives no block larger than `entries` entries of "[Formats]".
class FormatsHeap : public testing_host::MemoryHost {
 public:
  explicit FormatsHeap(std::size_t entries) : limit_(entries * sizeof(ShortString)) {}
  void* Resize(void* block, std::size_t size) override {
    return size > limit_ ? nullptr : MemoryHost::Resize(block, size);
  }

 private:
  std::size_t limit_;
};

std::string WithFormats(int count) {
  std::string file = "[Quillmar V2.4]\r\n[Formats]\r\n";
  for (int i = 0; i < count; ++i) file += "Format F" + std::to_string(i) + "=f.fmt\r\n";
  return file + "1\r\n";
}

// Room for 17 entries: the first block holds 16, the 17th finds no room
// for twice as many and takes one more, and an 18th is more than the
// memory holds (203). The file of 17 entries is upgraded as with memory
// to spare.
TEST(FormatsTable, GrowsByOneEntryWhereDoublingFindsNoMemory) {
  testing_host::MemoryHost spare;
  spare.files["MY.CFG"] = WithFormats(17);
  ASSERT_EQ(0, testing_host::RunInProcess(spare, "MY"));

  FormatsHeap fits(17);
  fits.files["MY.CFG"] = WithFormats(17);
  EXPECT_EQ(0, testing_host::RunInProcess(fits, "MY"));
  EXPECT_EQ(spare.files, fits.files);
  EXPECT_EQ(spare.out, fits.out);

  FormatsHeap beyond(17);
  beyond.files["MY.CFG"] = WithFormats(18);
  EXPECT_EQ(203, testing_host::RunInProcess(beyond, "MY"));
  EXPECT_EQ(WithFormats(18), beyond.files["MY.CFG"]);
}

}  // namespace
