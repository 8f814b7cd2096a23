// SPDX-License-Identifier: MIT
// The lines on standard error that name the file a failure is about and say
// why, and what the run learnt of the option file for the report of -v. The
// DOS program has neither: there each of these is nothing, and costs no byte.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/location.h"
#include "textio/text_file.h"

// What the first line of the option file showed.
enum class Layout : unsigned char { kUnknown, kNotOption, kKeyed, kSectioned, kLegacy };

// A file of a run beside its option file, named as the option file.
enum class RunFile : unsigned char { kNone, kColours, kKeys, kKept, kScratch };

#if defined(QM_OPTIONS)
// Set by the driver when it has read the first line (G.Found).
void NoteLayout(Layout layout);
// The option file, or its folder, did not open with `error`.
void DiagnoseOpenFailure(int error);
// The first line stopped at the byte `stop`, the `length`th one read.
void DiagnoseNotOption(unsigned char stop, std::size_t length);
// The option file's name is `file`'s, which is never upgraded.
void DiagnoseRunFile(RunFile file);
// A file without a header, taken as a legacy file, has `found` lines where
// the legacy layout has `layout`.
void DiagnoseShortLegacyFile(int found, int layout);
// The run has completed: where the option file was a symbolic link, the
// link is what became NAME.OLD.
void DiagnoseReplacedLink();
// A line of `length` characters was cut to `kept`: read so from `file`, or
// composed so for `file`, being written, from the line last read (a
// TextFile's cut note).
void DiagnoseCut(const TextFile& file, std::size_t length, std::size_t kept);
// A value composed from the line last read has `length` characters, and
// only its first 255 are written.
void DiagnoseComposedCut(std::size_t length);
// The keyed upgrade met `header`, which no handler knows.
void DiagnoseUnknownSection(std::string_view header);
// The runtime error `error` at `loc`: the file of that step and the cause.
void DiagnoseRuntimeError(int error, Loc loc);
// The cause of a DOS error number in words: "not found", "disk full".
std::string_view CauseOf(int error);
// Why the host's last call failed with `error`: the host's own words where
// it has some (a link on the way that is not followed), else CauseOf.
std::string_view ReasonOf(int error);
// The companion file `name`, opened at `loc`, did not open with `error`,
// and its defaults are written: a missing one says so, one the host refused
// says which and why.
void DiagnoseCompanionNotRead(std::string_view name, Loc loc, int error);
#else
inline void NoteLayout(Layout) {}
inline void DiagnoseOpenFailure(int) {}
inline void DiagnoseNotOption(unsigned char, std::size_t) {}
inline void DiagnoseRunFile(RunFile) {}
inline void DiagnoseShortLegacyFile(int, int) {}
inline void DiagnoseReplacedLink() {}
inline void DiagnoseComposedCut(std::size_t) {}
inline void DiagnoseUnknownSection(std::string_view) {}
inline void DiagnoseCompanionNotRead(std::string_view, Loc, int) {}
#endif
