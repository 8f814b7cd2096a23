// SPDX-License-Identifier: MIT
// The translation of the tool arguments' "$x" placeholders into their "%" forms.
#include <string_view>

#include "legacy/legacy_upgrade.h"

namespace {

std::string_view Replacement(char c) {
  switch (c) {
    case '$': return "%$";
    case 'E': return "%e";
    case 'F': return "%df";
    case 'I': return "%di";
    case 'P': return "%p";
    case 'e': return "%Ne";
    case 'p': return "%Np";
    case 'x': return "%Ep";
    default: return {};
  }
}

}  // namespace

void TranslateDollarMacros(ShortString& T) {
  std::size_t i = 0;
  // A "$" in the last position never starts a pair.
  while (i + 1 < T.size()) {
    if (T[i] != '$') {
      ++i;
      continue;
    }
    char pair[2] = {T[i], T[i + 1]};
    std::string_view M = Replacement(pair[1]);
    if (M.empty()) M = {pair, 2};  // not in the table: passed over as a whole
    std::string_view text = T;
    T = Join(text.substr(0, i), M, text.substr(i + 2));  // cut at 79
    // Scanning resumes after the whole replacement, also where the cut
    // shortened it, so "%$" is never read as a new pair.
    i += M.size();
  }
}
