// SPDX-License-Identifier: MIT
// The text file's reading: finding a line's CR and copying the line, in every position a block can
// put them: both readers against the plain reading of the same bytes.
#include "textio/line_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Scanner = std::size_t (*)(const unsigned char*, std::size_t, char*, std::size_t);

struct Named {
  const char* name;
  Scanner scan;
};

std::vector<Named> Scanners() {
  std::vector<Named> all{{"bytes", ScanLineBytes}};
#if defined(__SSE2__)
  all.push_back({"vectors", ScanLineVectors});
#endif
  return all;
}

// `size` bytes of text with a CR at `cr` (none when past the end), followed
// by a block of CRs that must not be taken for the end of the line.
std::vector<unsigned char> Bytes(std::size_t size, std::size_t cr) {
  std::vector<unsigned char> bytes(size + 2 * kBlockSlack, kCR);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i == cr ? kCR : (unsigned char)('a' + i % 26);
  return bytes;
}

TEST(LineScanTest, FindsTheFirstCRBeforeTheEndAndCopiesUpToTheRoom) {
  for (const Named& s : Scanners()) {
    for (std::size_t size = 0; size <= 3 * kBlockSlack + 1; ++size) {
      for (std::size_t cr = 0; cr <= size; ++cr) {  // cr == size: no CR
        for (std::size_t room : {std::size_t(0), cr / 2, cr, std::size_t(255)}) {
          std::vector<unsigned char> from = Bytes(size, cr);
          std::string to(room + kBlockSlack, '#');
          std::size_t span = s.scan(from.data(), size, to.data(), room);
          SCOPED_TRACE(std::string(s.name) + " size " + std::to_string(size) + " cr " +
                       std::to_string(cr) + " room " + std::to_string(room));
          ASSERT_EQ(cr, span);
          std::size_t copied = span < room ? span : room;
          ASSERT_EQ(std::string(from.begin(), from.begin() + long(copied)), to.substr(0, copied));
        }
      }
    }
  }
}

}  // namespace
