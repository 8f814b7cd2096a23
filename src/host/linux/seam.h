// SPDX-License-Identifier: MIT
// A point between two system calls of one operation, where a test may
// change the folder as a racing process could. Nothing is called there in
// a real run.
#pragma once

namespace host::on_linux {

using Seam = void (*)(const char* point);

// The points: "create:examined" (a leftover scratch file looked at, not yet
// removed), "create:removed" (the name free, the new file not yet made),
// "rename:checked" and "delete:checked" (the file at the name known to be
// the run's, not yet renamed or removed), "read:would-wait" (an open for
// reading refused for a lease, not yet tried again).
void SetSeam(Seam seam);
void AtSeam(const char* point);

}  // namespace host::on_linux
