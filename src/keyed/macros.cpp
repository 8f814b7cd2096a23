// SPDX-License-Identifier: MIT
// The rewriting of the percent macros of the argument lists into their keyed forms.
#include "keyed/keyed_upgrade.h"

namespace {

// Inserts `c` two places after the letter that follows the "%" at `p`,
// whatever stands there; appended when the letter ends the string. An
// insertion beyond the 255th character is not made.
void InsertAfterPair(LongString& S, std::size_t p, char c) {
  std::size_t at = S.size() == p + 2 ? S.size() : p + 3;
  S.Insert(at, c);
}

// How far the search for the next "%" looks ahead.
constexpr std::size_t kPercentReach = 127;

// The next "%" within the kPercentReach characters after position p.
std::size_t NextPercent(const LongString& S, std::size_t p) {
  std::size_t last = p + kPercentReach < S.size() ? p + kPercentReach : S.size() - 1;
  for (std::size_t i = p + 1; i <= last; ++i)
    if (S[i] == '%') return i;
  return std::string_view::npos;
}

}  // namespace

void RewriteMacros(LongString& S) {
  std::size_t p = S.view().find('%');
  while (p != std::string_view::npos) {
    if (p + 1 < S.size()) {
      char c = S[p + 1];
      bool hasNext = p + 2 < S.size();
      if (c == 'n') {  // %nl -> %nep, %nx -> %nxp
        InsertAfterPair(S, p, 'p');
        if (p + 2 < S.size() && S[p + 2] == 'l') S[p + 2] = 'e';
      } else if (c == 'o') {  // %ox -> %nxc
        InsertAfterPair(S, p, 'c');
        S[p + 1] = 'n';
      } else if (c == 'f' && hasNext && (S[p + 2] == 't' || S[p + 2] == 'n')) {
        // %ft -> %ntc, %fn -> %nic
        S[p + 1] = 'n';
        if (S[p + 2] == 'n') S[p + 2] = 'i';
        InsertAfterPair(S, p, 'c');
      }
    }
    // The search starts right after the "%", so the letter after it is
    // searched too ('%%n' rewrites its second "%"); the letters a rewriting
    // writes are never "%".
    p = NextPercent(S, p);
  }
}
