// SPDX-License-Identifier: MIT
// Buffered text files in the DOS convention: lines end with CR LF, a Ctrl-Z
// or the end of the file ends the text. Every operation either succeeds or
// ends the run with the runtime-error line; only the guarded open reports
// back. The operations on files by name are in state/file_system.h, the
// lines on standard output in textio/messages.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "textio/bounded.h"
#include "textio/line_scan.h"
#include "textio/location.h"

inline constexpr unsigned char kLF = 0x0A;
inline constexpr unsigned char kCtrlZ = 0x1A;

// The size of each text file's buffer, a setting of the build.
#ifndef QM_TEXT_BUFFER_SIZE
#define QM_TEXT_BUFFER_SIZE (256 * 1024)
#endif

// Every member starts as zero, so that the run's state needs no bytes of
// its own in the program file.
struct TextFile {
  enum class Mode { kClosed, kReading, kWriting };
  static constexpr std::size_t kBufferSize = QM_TEXT_BUFFER_SIZE;

  PathString name;  // given while the file is closed
  Mode mode = Mode::kClosed;
  host::Handle handle = 0;  // only while open
  Loc loc = Loc::kNone;     // of the open that began this stream
  std::size_t pos = 0;      // reading: next byte; writing: bytes held
  std::size_t len = 0;      // reading: bytes in the buffer
  bool drained = false;     // reading: the host has no more bytes
  std::size_t ctrlZ = 0;    // reading: the first Ctrl-Z from pos on, else len
#if defined(QM_OPTIONS)
  std::size_t lines = 0;  // reading: the lines read from the start of the stream
  bool quiet = false;     // reading: no cut of a line is told
#endif
  unsigned char buffer[kBufferSize + kBlockSlack] = {};  // with room for a block past the end
};

// A closed file with no name, as at the start of the process; whatever it
// had open is left to the host.
void ForgetFile(TextFile& file);
// Gives a closed file its name.
void AssignName(TextFile& file, std::string_view name);

// Opens for reading as `role` (what the file is to the run), closing the
// file first if it is open. Guarded: gives the DOS error number, 0 on
// success, and never ends the run.
int TryOpenRead(TextFile& file, host::FileRole role, Loc loc);
// Opens for reading from the start, closing the file first if it is open.
void OpenRead(TextFile& file, host::FileRole role, Loc loc);
// Creates the file (or empties it), closing it first if it is open. It is
// owned like `like`, which is open, and takes its permissions.
void Create(TextFile& file, const TextFile& like, Loc loc);
// The file being written is complete: what is buffered for it and the file
// itself are put on the disk, with its final permissions.
void Commit(TextFile& file, Loc loc);
// Closes the file, writing out what is buffered for it.
void Close(TextFile& file, Loc loc);

// The next line, at most `capacity` characters of it; the rest of the line
// is skipped. Only CR ends a line (with the LF after it); at the end of the
// text the result is empty. `into` has kBlockSlack spare bytes past the
// capacity, as a Bounded string has.
void ReadLine(TextFile& file, char* into, std::size_t* size, std::size_t capacity);
template <std::size_t N>
void ReadLine(TextFile& file, Bounded<N>& into, std::size_t capacity = N) {
  std::size_t size = 0;
  ReadLine(file, into.storage(), &size, capacity < N ? capacity : N);
  into.SetSize(size);
}
void SkipLine(TextFile& file);
#if defined(QM_OPTIONS)
// Told of each line that ReadLine cut (`file` being read, its `lines` the
// line's number) or that WriteLine cut (`file` being written): its length
// and the capacity it was cut to. The DOS program and the page's module
// cut without a word.
using CutNote = void (*)(const TextFile& file, std::size_t length, std::size_t kept);
void SetCutNote(CutNote note);
void NoteCut(const TextFile& file, std::size_t length, std::size_t kept);
#endif

// The next byte; 0x1A when none is left (the position then stays).
unsigned char ReadChar(TextFile& file);
// Reads the next buffer's worth; false at the end of the file.
bool Refill(TextFile& file);
inline bool HasByte(TextFile& file) {
  return file.pos < file.len || Refill(file);
}
// No byte left, or the next one is Ctrl-Z.
inline bool AtEof(TextFile& file) {
  return !HasByte(file) || file.buffer[file.pos] == kCtrlZ;
}

// Text into the file's buffer; WriteSlow when it does not fit.
void WriteSlow(TextFile& file, std::string_view text);
inline void Write(TextFile& file, std::string_view text) {
  if (text.size() > TextFile::kBufferSize - file.pos) return WriteSlow(file, text);
  if (!text.empty()) std::memcpy(file.buffer + file.pos, text.data(), text.size());
  file.pos += text.size();
}
void WriteChar(TextFile& file, char c);
void WriteNumber(TextFile& file, int value);

// A part of a line, cut to the `room` left in it.
inline void WritePart(TextFile& file, std::string_view part, std::size_t& room) {
  std::size_t n = part.size() < room ? part.size() : room;
  Write(file, {part.data(), n});
  room -= n;
}
// A bounded string moves a block at a time.
template <std::size_t N>
void WritePart(TextFile& file, const Bounded<N>& part, std::size_t& room) {
  std::size_t n = part.size() < room ? part.size() : room;
  room -= n;
  if (n > TextFile::kBufferSize - file.pos) return WriteSlow(file, {part.storage(), n});
  CopyBlocks(file.buffer + file.pos, part.storage(), n);
  file.pos += n;
}

// A part as WriteJoined takes it: a quoted text as its view, so that texts
// of every length share one copy of the code; a bounded string as itself.
template <typename Part>
struct LinePart {
  using Type = Part;
};
template <std::size_t N>
struct LinePart<char[N]> {
  using Type = std::string_view;
};

// The parts joined and cut at 255 characters, then CR LF; they go straight
// to the buffer, with no joined copy.
template <typename... Parts>
void WriteJoined(TextFile& file, const Parts&... parts) {
#if defined(QM_OPTIONS)
  std::size_t length = (std::string_view(parts).size() + ... + 0);
  if (length > LongString::kCapacity) NoteCut(file, length, LongString::kCapacity);
#endif
  [[maybe_unused]] std::size_t room = LongString::kCapacity;
  (WritePart(file, parts, room), ...);
  Write(file, "\r\n");
}
// The same, each quoted text passed as its view.
template <typename... Parts>
void WriteLine(TextFile& file, const Parts&... parts) {
  WriteJoined<typename LinePart<Parts>::Type...>(file, parts...);
}
