// SPDX-License-Identifier: MIT
// The DOS platform as the upgrade sees it: file operations on DOS names that
// answer with DOS error numbers, standard output, and the end of the process.
// Everything that touches the operating system lives behind this seam.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

using Handle = int;

// DOS error numbers the conversion can meet.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kDataError = 154;
inline constexpr int kGeneralFailure = 162;

// The longest folder part of a name, a setting of the build: 67 on DOS,
// whose paths are never longer; elsewhere at least the system's own limit,
// so that a folder cut at this length still makes a name the system
// refuses, never the name of another file.
#ifndef QM_FOLDER_CAPACITY
#define QM_FOLDER_CAPACITY 4096
#endif
inline constexpr std::size_t kMaxFolder = QM_FOLDER_CAPACITY;
// Whole names: the folder, a name of 8 characters and an extension of 4.
inline constexpr std::size_t kMaxName = kMaxFolder + 12;

// What the core opens for reading, so that each host applies its own rules
// to each kind of file.
enum class FileRole {
  // The file at the option file's name: the user's option file, and in a
  // legacy upgrade the sectioned file that took its name.
  kOptionFile,
  // NAME.COL or NAME.KEY beside a legacy option file: read when it is
  // there and fit to read, else the defaults are written.
  kCompanion,
};

// The names of the files a run makes beside the option file, as the core
// builds them (state/file_names.h), for a host to know before the run opens
// anything.
struct MadeNames {
  std::string_view folder;   // Dir: the folder part of every name of the run
  std::string_view kept;     // Dir Name .OLD: the file replaced, kept
  std::string_view scratch;  // Dir upgrade.tmp: the scratch file
};

#if defined(QM_OPTIONS)
// The permissions of the option file as the run found it, where the host
// has such things: what the new file written elsewhere may grant, which is
// never more. The host gives them at the end of the run (EndThisRun); the
// defaults grant its owner alone.
struct OptionRights {
  unsigned mode = 0600;
  unsigned group = ~0u;  // none known
};
#endif

// Every operation returns 0 on success or a DOS error number.
class Host {
 public:
  // Opens the file `name`, which the core opens as `role`, for reading.
  virtual int OpenRead(std::string_view name, FileRole role, Handle* handle) = 0;
  // Creates the file or empties an existing one, owned like the file open
  // as `like` and with its permissions where the host has such things, but
  // writable by its owner while it is written. Never follows a link, never
  // empties a file this process has open for reading, and refuses anything
  // that is not a plain file (all access denied).
  virtual int Create(std::string_view name, Handle like, Handle* handle) = 0;
  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes; storing fewer is a disk write error.
  virtual int Write(Handle handle, const unsigned char* data, std::size_t size) = 0;
  // The file written is complete: gives it its final permissions (those of
  // the file it was created like) and puts its data on the disk.
  virtual int Commit(Handle handle) = 0;
  virtual int Close(Handle handle) = 0;
  // Never replaces an existing file: an existing `to` is access denied.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  virtual int Delete(std::string_view name) = 0;
  // Puts the renames and deletes done in the folder that holds the file
  // `name` on the disk.
  virtual int CommitFolder(std::string_view name) = 0;

  // The run's one block of memory that grows with the input, resized to
  // `size` bytes with its contents kept; null when there is not enough
  // memory, and the block is then as it was. Size 0 releases it.
  virtual void* Resize(void* block, std::size_t size) = 0;

  virtual int WriteStdout(std::string_view text) = 0;
  // Turns a DOS name, in place, into the form in which a message shows it
  // to the user of this host.
  virtual void ShowName(char* name, std::size_t size) = 0;
  // Ends the run: the process on DOS; on the hosts that run several names
  // (Linux, Windows), the run alone, once it has let go of every file it
  // held, with what it learnt of the option file (see RunToEnd).
  [[noreturn]] virtual void Exit(int status) = 0;

#if defined(QM_OPTIONS)
  // The DOS program and the page's module have no standard error to tell
  // more on: what follows is the Linux and Windows programs' own.

  // Opens the folder that holds the option file `name` and the files the
  // run makes beside it, `made`; every later operation of the run is made
  // in it. A host without such handles does nothing here. The DOS
  // program's and the page's hosts work by name alone, and every name of
  // the run fits them: they open no folder.
  virtual int OpenFolder(std::string_view /*name*/, const MadeNames& /*made*/) {
    return 0;
  }

  // One line on standard error that names the file a failure or a refusal
  // is about and says why, as the tools of this host do: "qm_upgrd: NAME:
  // cause". Standard output and the status are not touched, and a failed
  // write is ignored.
  virtual void WriteDiagnostic(std::string_view /*name*/, std::string_view /*cause*/) {}
  // The host's own words for why its last failed operation failed, when
  // they say more than the DOS error number does; empty otherwise.
  virtual std::string_view LastReason() const {
    return {};
  }
  // For a run that changes nothing: what Create would answer for `name`,
  // like the file open as `like` (an entry there that it would refuse, a
  // folder the run may not write), with nothing made or removed.
  virtual int CheckCreate(std::string_view /*name*/, Handle /*like*/) {
    return 0;
  }
  // What a rename or delete of `name` would answer for its folder and the
  // entry there: access denied when the run may not change them (a folder
  // it may not write, another user's entry in a sticky folder).
  virtual int CheckChange(std::string_view /*name*/) {
    return 0;
  }
  // Whether a rename to `name` would find something in its way: any entry
  // at all (a link to nothing, a socket), where the host can tell without
  // opening it; else a file the run can open or may not read.
  virtual bool Taken(std::string_view name) {
    Handle handle = -1;
    int error = OpenRead(name, FileRole::kOptionFile, &handle);
    if (error == 0) Close(handle);
    return error == 0 || error == kAccessDenied;
  }
  // Whether standard output was closed when the process started (and
  // stands on nothing since).
  virtual bool StdoutClosedAtStart() const {
    return false;
  }
  // Whether the option file, as first opened, was reached through a
  // symbolic link at its name: the run then moves the link, not the file.
  virtual bool OptionFileIsLink() const {
    return false;
  }
  // Creates the file `path`, named as the user typed it, for the new option
  // file written elsewhere: exclusively and never through a link, as the
  // scratch file, granting no more than `rights`, those of the run's option
  // file; an existing file is access denied. Written and closed like any
  // file the run creates.
  // A host without it refuses.
  virtual int CreateOutput(std::string_view /*path*/, const OptionRights& /*rights*/,
                           Handle* /*handle*/) {
    return kAccessDenied;
  }
  // Text on standard error as it is; a failed write is its error number.
  // A host without the stream writes nothing.
  virtual int WriteStderr(std::string_view /*text*/) {
    return 0;
  }
  // Calls body(context) as if it were the only run of the process, and
  // gives what it returns: in a process of its own where the host has such
  // things, so that nothing one run changes in the process (its user, say)
  // reaches the next.
  // A process that cannot be started, or that a signal ends, is told on
  // standard error with `name`, which the run itself never reached.
  virtual int RunApart(std::string_view /*name*/, int (*body)(const void*), const void* context) {
    return body(context);
  }
#endif

 protected:
  // Hosts live as long as the process; none is deleted through this class.
  ~Host() = default;
};

// The host the run uses; set once before the run starts.
Host& Current();
void SetCurrent(Host* host);

#if defined(QM_OPTIONS)
// How a run ended, as its host's Exit told it.
struct RunEnd {
  int status = 0;
  OptionRights rights;
};
// Calls upgrade(context) as one run and gives how it ended. On the hosts
// that run several names the host's Exit does not end the process: it
// unwinds to here (EndThisRun), so that every stage still ends the run
// where it stands, as straight-line code.
RunEnd RunToEnd(void (*upgrade)(const void*), const void* context);
// What a host's Exit does once it has let go of the run's files, with what
// it learnt of the option file: back to RunToEnd, or the end of the process
// outside one.
[[noreturn]] void EndThisRun(int status, const OptionRights& rights = {});

// From here to ForgetChanges, every create, write, rename and delete of a
// run is kept in memory over the real host, which the run still reads.
// With `askRealHost`, each change is first put to the real host as a
// question (would the rename find NAME.OLD there? may the run write the
// folder?), so that the run ends as a real one would (the dry run). With
// `messagesToStderr`, what the run writes on standard output goes to
// standard error.
void KeepChangesInMemory(bool askRealHost, bool messagesToStderr);
// The file kept in memory at `name`, written to the file `output` (created
// by CreateOutput, granting no more than `rights`) or, when it is "-", on
// standard output; 0 or the error.
int WriteKeptFile(std::string_view name, std::string_view output, const OptionRights& rights);
// Back to the real host, all that was kept forgotten.
void ForgetChanges();
#endif

}  // namespace host
