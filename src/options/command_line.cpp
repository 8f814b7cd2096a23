// SPDX-License-Identifier: MIT
// The command line of the Linux and Windows programs: GNU-style options
// among the names, one name upgraded or, with -a, every one in turn, the
// dry run and the new file written elsewhere. The DOS program keeps the
// command line of RunUpgrade and never builds this file.
#include <string_view>

#include "driver/driver.h"
#include "driver/help.h"
#include "host/host.h"
#include "state/diagnostics.h"
#include "textio/messages.h"
#include "textio/runtime_error.h"

#ifndef QM_VERSION
#error "QM_VERSION, the project's version, comes from the build"
#endif

// The platform's part of the help, its line end (QM_EOL) and who expands
// wildcards (QM_WILDCARDS_HELP), from its host's folder: the build names the
// file.
#ifndef QM_HOST_HELP_TEXT
#error "QM_HOST_HELP_TEXT, the host's help_text.h, comes from the build"
#endif
#include QM_HOST_HELP_TEXT

namespace {

// clang-format off
constexpr std::string_view kHelp =
    "Usage: qm_upgrd [OPTION]... CfgName[.CFG]..." QM_EOL
    "QM_Upgrade converts option files of Quillmar V2.1 up to V2.4 into V2.5 format." QM_EOL
    "Version " QM_VERSION QM_EOL
    QM_EOL
    "Upgrades the option file CfgName (.CFG is added when no extension is given)" QM_EOL
    "and keeps the previous file as NAME.OLD. Only the first name is upgraded" QM_EOL
    "unless -a is given; the others are named on standard error and ignored." QM_EOL
    "Each argument is one name, blanks included. Options may stand before or" QM_EOL
    "after the names; -- ends them, and so does the first name when" QM_EOL
    "POSIXLY_CORRECT is set." QM_EOL
    QM_WILDCARDS_HELP
    QM_EOL
    "Options:" QM_EOL
    "  -a, --all           upgrade every name given, in turn, each as if alone" QM_EOL
    "  -n, --dry-run       go through the whole upgrade and change nothing; end" QM_EOL
    "                      with the status the real run would end with" QM_EOL
    "  -o, --output=FILE   write the new file to FILE (- for standard output), for" QM_EOL
    "                      one name; the option file's folder is left as it was" QM_EOL
    "  -v, --verbose       say on standard error what each file was, what was done" QM_EOL
    "                      and where its previous content is" QM_EOL
    "  -h, --help, /?      show this help" QM_EOL
    "  -V, --version       show the version and the license" QM_EOL
    "  --                  end the options (a name may also be written ./-x)" QM_EOL
    QM_EOL
    "Exit status (with -a, the largest of those of the names):" QM_EOL
    "  0    upgraded, or help shown" QM_EOL
    "  1    already in version 2.5 format, or a section header no version knows" QM_EOL
    "  2    not an option file, or no such file" QM_EOL
    "  3    no such folder" QM_EOL
    "  5    permission denied, NAME.OLD already there, or upgrade.tmp refused" QM_EOL
    "  64   a wrong option or use of one; no file is touched" QM_EOL
    "  101  disk full" QM_EOL
    "  150  write-protected; 152 drive not ready; 154 data error; 162 any other" QM_EOL
    "       failure of the disk" QM_EOL
    "  255  stopped by Ctrl-C" QM_EOL
    "Any other status is the DOS error number of a failed file operation. Every" QM_EOL
    "failure is also told on standard error: \"qm_upgrd: NAME: cause\"." QM_EOL;

constexpr std::string_view kVersion =
    "qm_upgrd " QM_VERSION QM_EOL
    "Copyright (c) " QM_COPYRIGHT_YEARS " The qm_upgrd authors" QM_EOL
    "License: MIT" QM_EOL;
// clang-format on

constexpr int kWrongUse = 64;  // no status of the upgrade itself is 64

struct Settings {
  bool all = false;
  bool dryRun = false;
  bool verbose = false;
  std::string_view output;  // empty: the new file takes the option file's name
};

// One name of the command line, and how it is upgraded.
struct Job {
  std::string_view name;
  const Settings* settings;
};

host::Host& Host() {
  return host::Current();
}

// Blanks and control characters only: no name, as the DOS command line
// takes them.
bool IsBlank(std::string_view argument) {
  return FirstArgument(argument).empty();
}

// Without the blanks and control characters at its ends, which no one
// types into a name on purpose.
std::string_view Trimmed(std::string_view argument) {
  while (!argument.empty() && IsSeparator(argument.front())) argument.remove_prefix(1);
  while (!argument.empty() && IsSeparator(argument.back())) argument.remove_suffix(1);
  return argument;
}

int Show(std::string_view text) {
  int error = Host().WriteStdout(text);
  if (error != 0) Diagnose("standard output", CauseOf(error));
  return error;
}

int WrongUse(std::string_view option, std::string_view why) {
  Host().WriteDiagnostic(option, Join(why, "; qm_upgrd --help lists the options"));
  return kWrongUse;
}

// The decimal digits of a status.
Bounded<3> Digits(int status) {
  Bounded<3> text;
  if (status >= 100) text.Append(char('0' + status / 100));
  if (status >= 10) text.Append(char('0' + status / 10 % 10));
  text.Append(char('0' + status % 10));
  return text;
}

std::string_view WhatItWas(const RunOutcome& run) {
  switch (run.layout) {
    case Layout::kKeyed: return "version 2.5";
    case Layout::kSectioned: return "version 2.4";
    case Layout::kLegacy:
      return run.v23Layout ? "legacy, version 2.3" : "legacy, version 2.1 or 2.2";
    case Layout::kNotOption: return "not an option file";
    case Layout::kUnknown: break;
  }
  return "not opened";
}

// The line of -v: what the file was, what was done, where the previous
// content is.
void Report(const Settings& settings, const RunOutcome& run) {
  const PathString& name = run.cfgName;
  if (run.status == 1 && run.layout == Layout::kKeyed) {
    Diagnose(name, "version 2.5 already; left alone");
  } else if (run.status != 0) {
    Diagnose(name, WhatItWas(run), "; not upgraded (status ", Digits(run.status), ")");
  } else if (settings.dryRun) {
    Diagnose(name, WhatItWas(run), "; would be upgraded to version 2.5, ",
             "the previous file kept as ", run.kept, "; nothing changed");
  } else if (settings.output == "-") {
    Diagnose(name, WhatItWas(run), "; upgraded to version 2.5 on standard ",
             "output; the file is unchanged");
  } else if (!settings.output.empty()) {
    Diagnose(name, WhatItWas(run), "; upgraded to version 2.5 into ", settings.output,
             "; the file is unchanged");
  } else {
    Diagnose(name, WhatItWas(run), "; upgraded to version 2.5; the previous ", "file is ",
             run.kept);
  }
}

// A completed run's new file, from memory to where -o asks for it.
int WriteOutput(const RunOutcome& run, std::string_view output) {
  int error = host::WriteKeptFile(run.cfgName, output, run.rights);
  if (error != 0 && output == "-") {
    Diagnose("standard output", "not written: ", CauseOf(error));
  } else if (error != 0) {
    // An entry at FILE (a file, a folder) is the host's to name.
    bool there = error == host::kAccessDenied && !Host().LastReason().empty();
    Diagnose(output, ReasonOf(error), ", not written",
             there ? "; give -o the name of a new file" : "", "; ", ShownName(run.cfgName),
             " is unchanged");
  }
  return error;
}

// The whole run of one name, straight through: its changes kept in memory
// for -n and -o, the upgrade to its end, the new file written elsewhere,
// the line of -v.
int UpgradeOne(const void* context) {
  const Job& job = *static_cast<const Job*>(context);
  const Settings& settings = *job.settings;
  bool inMemory = settings.dryRun || !settings.output.empty();
  if (inMemory) host::KeepChangesInMemory(settings.dryRun, settings.output == "-");
  RunOutcome run = RunOnce(UpgradeName, job.name);
  if (run.status == 0 && !settings.output.empty()) run.status = WriteOutput(run, settings.output);
  if (inMemory) host::ForgetChanges();
  if (settings.verbose) Report(settings, run);
  return run.status;
}

// The option `argument` and, for -o, its value from the next argument;
// true when the command line goes on, false with `*status` when it ends
// here (help, version, a wrong option).
bool TakeOption(std::string_view argument, const char* const* next, int* used, Settings* settings,
                int* status) {
  auto value = [&](std::string_view given, std::string_view option) {
    if (given.empty() && next != nullptr) {
      given = *next;
      ++*used;
    }
    if (given.empty()) {
      *status = WrongUse(option, "needs a file name (- for standard output)");
      return false;
    }
    settings->output = given;
    return true;
  };
  if (argument == "/?") return *status = Show(kHelp), false;
  if (argument.substr(0, 2) == "--") {
    std::string_view name = argument.substr(2);
    if (name == "all")
      settings->all = true;
    else if (name == "dry-run")
      settings->dryRun = true;
    else if (name == "verbose")
      settings->verbose = true;
    else if (name == "help")
      return *status = Show(kHelp), false;
    else if (name == "version")
      return *status = Show(kVersion), false;
    else if (name == "output")
      return value({}, "--output");
    else if (name.substr(0, 7) == "output=") {
      if (name.size() == 7) next = nullptr;
      return value(name.substr(7), "--output");
    } else {
      return *status = WrongUse(argument, "unknown option"), false;
    }
    return true;
  }
  for (std::size_t i = 1; i < argument.size(); ++i) {
    switch (argument[i]) {
      case 'a': settings->all = true; break;
      case 'n': settings->dryRun = true; break;
      case 'v': settings->verbose = true; break;
      case 'h': *status = Show(kHelp); return false;
      case 'V': *status = Show(kVersion); return false;
      case 'o': return value(argument.substr(i + 1), "-o");
      default: {
        char option[] = {'-', argument[i]};
        *status = WrongUse({option, 2}, "unknown option");
        return false;
      }
    }
  }
  return true;
}

// Goes through the arguments as GNU programs do: the options wherever they
// stand before "--" (or, when `endAtFirstName`, before the first name),
// each given to option(argument, next, &used), which says how many of the
// arguments after it it took; every other argument is one name, given to
// name(name). "/?" asks for help only before the first name. Stops when
// either gives false, and then gives false.
template <typename Option, typename Name>
bool Walk(int count, const char* const* arguments, bool endAtFirstName, Option option, Name name) {
  bool namesOnly = false;
  bool named = false;
  for (int i = 0; i < count; ++i) {
    std::string_view argument = arguments[i];
    if (IsBlank(argument)) continue;
    if (!namesOnly && argument == "--") {
      namesOnly = true;
      continue;
    }
    bool help = !named && argument == "/?";
    if (!namesOnly && (help || (argument.size() >= 2 && argument[0] == '-'))) {
      int used = 0;
      const char* const* next = i + 1 < count ? &arguments[i + 1] : nullptr;
      if (!option(argument, next, &used)) return false;
      i += used;
      continue;
    }
    named = true;
    namesOnly = namesOnly || endAtFirstName;
    if (!name(Trimmed(argument))) return false;
  }
  return true;
}

}  // namespace

int RunCommandLine(int count, const char* const* arguments, bool endAtFirstName) {
  SetRuntimeErrorNote(DiagnoseRuntimeError);
  Settings settings;
  int ended = 0;    // the status of help, the version or a wrong option
  int several = 0;  // names, counted up to two
  auto take = [&](std::string_view argument, const char* const* next, int* used) {
    return TakeOption(argument, next, used, &settings, &ended);
  };
  auto countName = [&](std::string_view) {
    if (several < 2) ++several;
    return true;
  };
  if (!Walk(count, arguments, endAtFirstName, take, countName)) return ended;
  if (several == 0) {
    WriteUsage();
    return 0;
  }
  if (settings.dryRun && !settings.output.empty())
    return WrongUse("-o", "not with -n, which writes nothing");
  if (settings.output == "-" && Host().StdoutClosedAtStart())
    return WrongUse("-o -", "standard output is closed, so the new file would go nowhere");
  bool apart = settings.all && several > 1;
  if (apart && !settings.output.empty())
    return WrongUse("-o", "writes the new file of one name only, not of several with -a");

  // The same walk again, for the names: the options, all taken already,
  // are taken into a copy only to skip what each uses.
  auto skip = [&](std::string_view argument, const char* const* next, int* used) {
    Settings again;
    int ignored = 0;
    return TakeOption(argument, next, used, &again, &ignored);
  };
  int worst = 0;
  bool upgraded = false;  // the first name, the only one without -a
  Walk(count, arguments, endAtFirstName, skip, [&](std::string_view name) {
    if (upgraded && !settings.all) {
      PathString ignored = ShownName(name);
      ignored.Append(" ignored");
      Host().WriteDiagnostic(ignored, "one option file per run; -a upgrades every name given");
      return true;
    }
    upgraded = true;
    Job job{name, &settings};
    int status = apart ? Host().RunApart(ShownName(name), UpgradeOne, &job) : UpgradeOne(&job);
    if (status > worst) worst = status;
    return status != 255;  // a keyboard break ends the whole run at once
  });
  return worst;
}
