// SPDX-License-Identifier: MIT
// The text file's rules, over a file in memory (text_file_fixture.h): only
// CR ends a line and an LF after it is skipped, a long line is cut at its
// capacity, Ctrl-Z ends line reads but not character reads, lines cross
// refills of the buffer, and lines, numbers and characters are written as
// they are, a composed line cut at 255.
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/text_file_fixture.h"

namespace {

using testing_host::TextFileTest;

TEST_F(TextFileTest, OnlyCREndsALineAndAnLFAfterItIsSkipped) {
  Open("A\rB\r\nC");
  EXPECT_EQ("A", Line());
  EXPECT_EQ("B", Line());
  EXPECT_EQ("C", Line());
  EXPECT_TRUE(AtEof(file_));
  EXPECT_EQ("", Line());
}

TEST_F(TextFileTest, LFAloneIsAnOrdinaryCharacter) {
  Open("one\ntwo\n");
  EXPECT_EQ("one\ntwo\n", Line());
  EXPECT_TRUE(AtEof(file_));
}

TEST_F(TextFileTest, ALongLineIsCutAtTheCapacityAndTheRestSkipped) {
  Open(std::string(300, 'x') + "\r\nnext\r\n" + std::string(100, 'y') + "\r\nlast");
  EXPECT_EQ(std::string(255, 'x'), Line(255));
  EXPECT_EQ("next", Line(255));
  EXPECT_EQ(std::string(79, 'y'), Line(79));
  EXPECT_EQ("last", Line(79));
}

// A line read stops in front of the Ctrl-Z, so further reads stay empty until ReadChar consumes
// it; the text behind it can then be read.
TEST_F(TextFileTest, CtrlZEndsLineReadsButNotCharacterReads) {
  // The literal is in two pieces because c is a hex digit and would otherwise become part of the
  // \x1A escape.
  Open(
      "a\r\nb\x1A"
      "c\r\nd");
  EXPECT_EQ("a", Line());
  EXPECT_EQ("b", Line());
  EXPECT_TRUE(AtEof(file_));
  EXPECT_EQ("", Line());
  EXPECT_EQ("", Line());
  EXPECT_EQ(0x1A, ReadChar(file_));
  EXPECT_FALSE(AtEof(file_));
  EXPECT_EQ("c", Line());
}

TEST_F(TextFileTest, ACharacterReadAtTheEndGivesCtrlZAndStays) {
  Open("\r\n");
  EXPECT_EQ('\r', ReadChar(file_));
  EXPECT_EQ('\n', ReadChar(file_));
  EXPECT_EQ(0x1A, ReadChar(file_));
  EXPECT_EQ(0x1A, ReadChar(file_));
  EXPECT_TRUE(AtEof(file_));
}

TEST_F(TextFileTest, ALineLongerThanTheBufferIsReadAcrossRefills) {
  std::string big(TextFile::kBufferSize + 10, 'q');
  Open(big + "\r\nz\r\n");
  EXPECT_EQ(std::string(255, 'q'), Line());
  EXPECT_EQ("z", Line());
}

// The a's and the CR fill the first buffer exactly, so the LF is the first byte after the refill.
// If the pending skip were forgotten there, the second line would be "\nb".
TEST_F(TextFileTest, ACRLFSplitByARefillIsOneLineEnd) {
  std::string first(TextFile::kBufferSize - 1, 'a');
  Open(first + "\r\nb\r\n" + std::string(TextFile::kBufferSize - 8, 'c') + "\x1A" + "d");
  EXPECT_EQ(std::string(255, 'a'), Line());
  EXPECT_EQ("b", Line());
  EXPECT_EQ(std::string(255, 'c'), Line());
  EXPECT_TRUE(AtEof(file_));
  EXPECT_EQ(0x1A, ReadChar(file_));
  EXPECT_EQ("d", Line());
}

// Numbers are written without padding or a line end, so the x's follow 27916 directly, and 300 of
// them are cut to 255.
TEST_F(TextFileTest, WritesLinesNumbersAndCharactersAsTheyAre) {
  host::SetCurrent(&host_);
  AssignName(file_, "OUT");
  Create(file_, file_, Loc::kCreateScratchKeyed);
  WriteLine(file_, "a", "=", "b");
  WriteLine(file_);
  WriteNumber(file_, -32768);
  WriteChar(file_, ' ');
  WriteNumber(file_, 0);
  WriteChar(file_, ' ');
  WriteNumber(file_, 27916);
  WriteLine(file_, std::string(300, 'x'));
  Close(file_, Loc::kCloseScratchKeyed);
  EXPECT_EQ("a=b\r\n\r\n-32768 0 27916" + std::string(255, 'x') + "\r\n", host_.files["OUT"]);
}

// A bounded string inside a line takes its share of the 255 characters, and
// the parts after it get only what is left.
TEST_F(TextFileTest, ALineWithABoundedPartFollowedByMorePartsIsCutAt255) {
  host::SetCurrent(&host_);
  AssignName(file_, "OUT");
  Create(file_, file_, Loc::kCreateScratchKeyed);
  WriteLine(file_, LongString(std::string(240, 'a')), "0123456789", "XYZXYZ");
  WriteLine(file_, "Textfile=", LongString(std::string(240, 'd')), ":\\zelta\\doc");
  WriteLine(file_, ShortString(std::string(79, 's')), LongString(std::string(200, 'l')), "tail");
  WriteLine(file_, LongString(std::string(255, 'f')), "gone", LongString("gone too"));
  Close(file_, Loc::kCloseScratchKeyed);
  EXPECT_EQ(std::string(240, 'a') + "0123456789XYZXY\r\n" +              //
                "Textfile=" + std::string(240, 'd') + ":\\zelt\r\n" +    //
                std::string(79, 's') + std::string(176, 'l') + "\r\n" +  //
                std::string(255, 'f') + "\r\n",
            host_.files["OUT"]);
}

}  // namespace
