// SPDX-License-Identifier: MIT
// The DOS file attributes, for the hosts whose file systems have them (DOS
// and Windows, which number them alike): the attributes the new option file
// takes from the old one, given after its close, and the delete of the
// run's own read-only file. Freestanding, as the DOS program is built.
#pragma once

#include "host/host.h"

namespace host {

// The attribute bits of a DOS file (functions 43h and 3Ch), which Windows
// keeps with the same values.
inline constexpr unsigned kReadOnly = 0x01;
inline constexpr unsigned kHidden = 0x02;
inline constexpr unsigned kSystem = 0x04;
inline constexpr unsigned kDirectory = 0x10;
inline constexpr unsigned kArchive = 0x20;

// The attributes a new option file takes over from the old one; archive it
// gets anyway.
inline constexpr unsigned kKeptAttributes = kReadOnly | kHidden | kSystem;

// The calls below are made of, on a host's names ended by a NUL, each
// giving 0 or a DOS error number:
//   int Delete(const char* name);
//   int GetAttributes(const char* name, unsigned* attributes);
//   int SetAttributes(const char* name, unsigned attributes);

// A committed file takes its attributes after the close, so that a scratch
// file left by a run that stopped while writing is a plain file the next
// run reuses (a close writes the folder entry again). Given even when there
// are none to give, with archive: a scratch file left behind keeps its own
// when it is emptied and reused. A read-only file can still be renamed.
template <typename Calls>
int GiveAttributesAfterClose(Calls& calls, const char* name, unsigned attributes, bool committed) {
  if (!committed) return 0;
  return calls.SetAttributes(name, attributes | kArchive);
}

// The one file the run deletes is its own intermediate file, which carries
// the option file's attributes: refused for them (access denied), a file
// that has any of `blocking` and none of `never` (Windows: a folder) is
// made plain of `blocking` and deleted, as the other hosts delete it.
template <typename Calls>
inline __attribute__((always_inline)) int DeleteOwnFile(Calls& calls, const char* name,
                                                        unsigned blocking, unsigned never) {
  int error = calls.Delete(name);
  if (error != kAccessDenied) return error;
  unsigned attributes = 0;
  if (calls.GetAttributes(name, &attributes) != 0 || (attributes & never) != 0 ||
      (attributes & blocking) == 0) {
    return error;
  }
  if (int cleared = calls.SetAttributes(name, attributes & ~blocking)) return cleared;
  return calls.Delete(name);
}

}  // namespace host
