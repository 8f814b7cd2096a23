// SPDX-License-Identifier: MIT
// The spelling of the files a run makes beside an option file found in another case.
#include "host/spelling.h"

namespace host {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// False when there are no letters at all, so an empty extension or ".123" does not count as lower
// case.
bool AllLettersLower(std::string_view text) {
  bool anyLetter = false;
  for (char c : text) {
    if (!IsLetter(c)) continue;
    anyLetter = true;
    if (c != Lower(c)) return false;
  }
  return anyLetter;
}

// Splits at the first dot: "A.B.C" has the name part "A" and the extension ".B.C".
std::size_t NameEnd(std::string_view leaf) {
  std::size_t dot = leaf.find('.');
  return dot == std::string_view::npos ? leaf.size() : dot;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string SpelledLike(std::string_view leaf, std::string_view typed, std::string_view found) {
  std::size_t dot = NameEnd(leaf), typedDot = NameEnd(typed), foundDot = NameEnd(found);
  // Both name parts must match the typed one, so taking the found name part below can change only
  // case.
  if (found.empty() || !SameIgnoringCase(leaf.substr(0, dot), typed.substr(0, typedDot)) ||
      !SameIgnoringCase(found.substr(0, foundDot), typed.substr(0, typedDot)))
    return std::string(leaf);
  // Without a dot the offset is the size, which substr accepts, giving an empty extension.
  std::string_view ext = leaf.substr(dot), foundExt = found.substr(foundDot);
  std::string spelled(found.substr(0, foundDot));
  if (SameIgnoringCase(ext, foundExt)) {
    spelled += foundExt;
  } else if (AllLettersLower(foundExt)) {
    for (char c : ext) spelled += Lower(c);
  } else {
    // Also reached when the found file has no extension: MY.OLD beside "my" gives "my.OLD".
    spelled += ext;
  }
  return spelled;
}

}  // namespace host
