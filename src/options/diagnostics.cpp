// SPDX-License-Identifier: MIT
// The lines on standard error that say which file a failure is about and why.
#include "state/diagnostics.h"

#include "host/host.h"
#include "state/file_names.h"
#include "state/run_state.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"
#include "textio/text_file.h"

namespace {

// "0x09": a byte as a reader of a hex dump finds it.
Bounded<4> Hex(unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  Bounded<4> text(std::string_view("0x"));
  // The high four bits pick the first digit and the low four the second, so 0x1B becomes "0x1B";
  // with the prefix the text fills its four characters exactly.
  text.Append(kDigits[byte >> 4]);
  text.Append(kDigits[byte & 0xFu]);
  return text;
}

// A count in decimal.
Bounded<20> Decimal(std::size_t count) {
  // The largest 64-bit count, 18446744073709551615, has 20 digits, so neither this buffer nor the
  // returned text can run over.
  char digits[20];
  std::size_t n = 0;
  // Digits come out lowest first, 305 as 5, 0, 3, and are appended backwards below. The test
  // stands at the end so that a count of zero still gives "0".
  do {
    digits[n++] = char('0' + count % 10);
    count /= 10;
  } while (count != 0);
  Bounded<20> text;
  while (n > 0) text.Append(digits[--n]);
  return text;
}

// Which file a step of the run works on, and what it does with it.
enum class Of : unsigned char { kOption, kScratch, kColour, kKey, kFolder, kStdout };
struct Step {
  Loc loc;
  Of file;
  std::string_view doing;
};

// One row for each step that can be reported; a Loc without a row makes DiagnoseRuntimeError say
// nothing. The phrase follows "while" in the message, where "it" is the file FileOf names. The two
// NAME.OLD renames need their rows to get past that lookup, though their sentences are worded
// separately.
constexpr Step kSteps[] = {
    {Loc::kWriteStdout, Of::kStdout, "writing a message"},
    {Loc::kOpenOptionFile, Of::kOption, "reading it"},
    {Loc::kCloseNotOption, Of::kOption, "closing it"},
    {Loc::kCloseAlreadyKeyed, Of::kOption, "closing it"},
    {Loc::kCloseLegacyScan, Of::kOption, "closing it"},
    {Loc::kReopenLegacy, Of::kOption, "reading it again"},
    {Loc::kCreateScratchLegacy, Of::kScratch, "writing the version 2.4 text into it"},
    {Loc::kCloseLegacy, Of::kOption, "closing it"},
    {Loc::kRenameLegacyToOld, Of::kOption, "keeping it as NAME.OLD"},
    {Loc::kOpenColourFile, Of::kColour, "reading it"},
    {Loc::kCloseColourFile, Of::kColour, "closing it"},
    {Loc::kOpenKeyFile, Of::kKey, "reading it"},
    {Loc::kCloseKeyFile, Of::kKey, "closing it"},
    {Loc::kCommitScratchLegacy, Of::kScratch, "putting it on the disk"},
    {Loc::kCloseScratchLegacy, Of::kScratch, "closing it"},
    {Loc::kRenameScratchToSectioned, Of::kScratch, "giving it the option file's name"},
    {Loc::kOpenSectioned, Of::kOption, "reading the version 2.4 text"},
    {Loc::kCreateScratchKeyed, Of::kScratch, "writing the version 2.5 text into it"},
    {Loc::kReopenSectioned, Of::kOption, "reading it again"},
    {Loc::kCloseSectioned, Of::kOption, "closing it"},
    {Loc::kRenameSectionedToOld, Of::kOption, "keeping it as NAME.OLD"},
    {Loc::kDeleteIntermediate, Of::kOption, "deleting the version 2.4 text"},
    {Loc::kFormatTable, Of::kOption, "reading \"[Formats]\""},
    {Loc::kCommitScratchKeyed, Of::kScratch, "putting it on the disk"},
    {Loc::kCloseScratchKeyed, Of::kScratch, "closing it"},
    {Loc::kRenameScratchToKeyed, Of::kScratch, "giving it the option file's name"},
    {Loc::kCommitFolder, Of::kFolder, "putting its renames on the disk"},
};

// Names are worked out from the run state when the failure is told. An empty folder means the
// current one and is shown as ".".
PathString FileOf(Of file) {
  switch (file) {
    case Of::kOption: return G.CfgName;
    case Of::kScratch: return ScratchFileName();
    case Of::kColour: return ColourFileName();
    case Of::kKey: return KeyFileName();
    case Of::kFolder: return G.Dir.empty() ? PathString(".") : PathString(G.Dir.view());
    case Of::kStdout: break;
  }
  return PathString(std::string_view("standard output"));
}

}  // namespace

void NoteLayout(Layout layout) {
  G.Found = layout;
}

// A number with no wording of its own still gets "failed", so a message never ends up without a
// cause. The heap overflow is a runtime error, not a host one, and is listed here because both
// kinds arrive as plain numbers.
std::string_view CauseOf(int error) {
  switch (error) {
    case host::kFileNotFound: return "not found";
    case host::kPathNotFound: return "folder not found";
    case host::kTooManyOpenFiles: return "too many open files";
    case host::kAccessDenied: return "permission denied";
    case host::kDiskWriteError: return "disk full";
    case host::kWriteProtected: return "write-protected (a read-only file system)";
    case host::kDriveNotReady: return "drive not ready";
    case host::kDataError: return "data error";
    case host::kGeneralFailure: return "input/output error";
    case kHeapOverflow: return "out of memory";
    default: return "failed";
  }
}

std::string_view ReasonOf(int error) {
  std::string_view reason = host::Current().LastReason();
  return reason.empty() ? CauseOf(error) : reason;
}

void DiagnoseOpenFailure(int error) {
  Diagnose(G.CfgName, ReasonOf(error));
}

// Any loc other than kOpenColourFile is taken as the key file's. An error that is not "not found"
// and for which the host left no reason prints nothing here.
void DiagnoseCompanionNotRead(std::string_view name, Loc loc, int error) {
  std::string_view defaults = loc == Loc::kOpenColourFile ? "colours" : "key macros";
  std::string_view reason = host::Current().LastReason();
  if (!reason.empty())
    Diagnose(name, reason, ", not read; the default ", defaults, " are used");
  else if (error == host::kFileNotFound)
    Diagnose(name, "not found; the default ", defaults, " are used");
}

// `stop` is the byte that ended recognition and `length` counts it too. LF and Ctrl-Z are
// themselves below 0x20, so they must be tested before the general control character case. The
// last branch words everything else as above 127, so a printable ASCII byte must not be passed.
void DiagnoseNotOption(unsigned char stop, std::size_t length) {
  std::string_view what = "not an option file: ";
  if (stop == kLF) {
    Diagnose(G.CfgName, what, "its lines end in LF alone, not CR LF; unix2dos ",
             ShownName(G.CfgName), " converts it");
  } else if (stop == kCtrlZ && length == 1) {
    // With a length of 1 the end mark is the very first byte, so nothing stands before it.
    Diagnose(G.CfgName, what, "it is empty");
  } else if (stop == kCtrlZ) {
    Diagnose(G.CfgName, what, "its first line has no CR");
  } else if (stop < 0x20) {
    Diagnose(G.CfgName, what, "its first line holds the control character ", Hex(stop));
  } else {
    Diagnose(G.CfgName, what, "its first line holds the byte ", Hex(stop), ", above 127");
  }
}

void DiagnoseRunFile(RunFile file) {
  // The option file these companions belong to: same folder and name, with .CFG as extension. Only
  // the colour and key cases use it.
  PathString owner = G.Dir.view();
  owner.Append(G.Name);
  owner.Append(".CFG");
  constexpr std::string_view kOnlyRead = ", read by its upgrade and never upgraded itself";
  switch (file) {
    case RunFile::kColours:
      Diagnose(G.CfgName, "the colours of ", ShownName(owner), kOnlyRead);
      break;
    case RunFile::kKeys:
      Diagnose(G.CfgName, "the key macros of ", ShownName(owner), kOnlyRead);
      break;
    case RunFile::kKept:
      Diagnose(G.CfgName, "the previous file kept by an upgrade, to be copied to a new name first");
      break;
    case RunFile::kScratch: Diagnose(G.CfgName, "the scratch file of an upgrade"); break;
    case RunFile::kNone: break;
  }
}

// The scan counts from 1, so the cast to an unsigned size cannot wrap. A file of 12 lines is told
// against 26, or against 27 in the version 2.3 variant with its extra drive letter line.
void DiagnoseShortLegacyFile(int found, int layout) {
  Diagnose(G.CfgName, "no version header, so taken as a legacy file, but it has ",
           Decimal(std::size_t(found)), found == 1 ? " line" : " lines",
           " where the legacy layout has ", Decimal(std::size_t(layout)),
           "; the missing lines are taken as empty");
}

void DiagnoseReplacedLink() {
  // Under -o without -n the in-memory host answers false here, since no rename reaches the disk
  // and the link stays where it is.
  if (!host::Current().OptionFileIsLink()) return;
  Diagnose(G.CfgName, "a symbolic link: the link is kept as ", ShownName(KeptFileName()),
           " and the new file takes its place; the file it points to is unchanged");
}

void DiagnoseCut(const TextFile& file, std::size_t length, std::size_t kept) {
  // A line cut while writing was composed from input, so the message names the file being read and
  // its current line, which is the place the user can look up.
  bool composed = file.mode == TextFile::Mode::kWriting;
  const TextFile& read = composed ? G.CfgFile : file;
  // The keyed upgrade of a legacy file reads the version 2.4 text the
  // legacy upgrade wrote, under the option file's name.
  bool written = !G.IsV24 && (read.loc == Loc::kOpenSectioned || read.loc == Loc::kReopenSectioned);
  std::string_view of = written ? " of its version 2.4 text" : "";
  if (composed) {
    Diagnose(read.name, "line ", Decimal(read.lines), of, " makes a line of ", Decimal(length),
             " characters in the upgraded file; only its first ", Decimal(kept), " are written");
  } else {
    Diagnose(read.name, "line ", Decimal(read.lines), of, " has ", Decimal(length),
             " characters; only its first ", Decimal(kept), " are kept");
  }
}

void DiagnoseComposedCut(std::size_t length) {
  // Callers pass the length the whole line would have, before joining it: 200 characters, a ";"
  // and 80 more give 281, reported with 255 kept. Exactly 255 still fits and is not reported.
  if (length > LongString::kCapacity) NoteCut(G.TmpFile, length, LongString::kCapacity);
}

void DiagnoseUnknownSection(std::string_view header) {
  Diagnose(G.CfgName, "not converted: no version knows the section header ", header,
           " (misspelt?)");
}

// The special cases come first and each returns; the general sentence at the end serves the
// remaining steps.
void DiagnoseRuntimeError(int error, Loc loc) {
  const Step* step = nullptr;
  for (const Step& s : kSteps)
    if (s.loc == loc) step = &s;
  if (step == nullptr) return;
  bool keeping = loc == Loc::kRenameLegacyToOld || loc == Loc::kRenameSectionedToOld;
  PathString kept = KeptFileName();
  // Access denied can mean either that the target name is in use or that the folder refuses the
  // change. Asking whether the name is taken tells them apart, so the advice to rename or delete
  // is given only when there is something to remove.
  if (keeping && error == host::kAccessDenied && host::Current().Taken(kept)) {
    Diagnose(kept, "already there, from an earlier upgrade; ", ShownName(G.CfgName),
             " is unchanged: rename or delete ", ShownName(kept), " and run again");
    return;
  }
  if (keeping) {
    Diagnose(G.CfgName, CauseOf(error), ", while keeping it as ", ShownName(kept));
    return;
  }
  // A leftover the host will not remove, at the scratch file's name, before
  // anything of the run has changed.
  bool creating = loc == Loc::kCreateScratchLegacy || (loc == Loc::kCreateScratchKeyed && G.IsV24);
  std::string_view what = host::Current().LastReason();
  // The keyed scratch file counts only for a version 2.4 original. For a legacy file the first
  // half has already swapped files by then, and "nothing of it has changed" would be false.
  if (creating && error == host::kAccessDenied && !what.empty()) {
    Diagnose(ScratchFileName(), what, ", which the run leaves as it is; the upgrade of ",
             ShownName(G.CfgName), " stops here, and nothing of it has changed");
    return;
  }
  if (error == kHeapOverflow) {
    Diagnose(G.CfgName, "too many entries in \"[Formats]\" for the memory");
    return;
  }
  // A full disk at kCommitScratchKeyed, for example, reads as the scratch file's name, then "disk
  // full, while putting it on the disk".
  Diagnose(FileOf(step->file), CauseOf(error), ", while ", step->doing);
}
