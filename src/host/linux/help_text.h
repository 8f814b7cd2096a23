// SPDX-License-Identifier: MIT
// What the Linux program's help says of its platform, built into the
// command line's help (the build names this file to it).
#pragma once

// The line end the help and the version are read with.
#define QM_EOL "\n"

// A Linux shell expands wildcards before the program starts, telling case
// apart.
#define QM_WILDCARDS_HELP                                                          \
  "The shell expands * and ? and tells case apart: -a *.[Cc][Ff][Gg] takes" QM_EOL \
  "every option file of the folder, *.cfg as well as *.CFG." QM_EOL
