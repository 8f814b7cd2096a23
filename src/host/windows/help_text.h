// SPDX-License-Identifier: MIT
// What the Windows program's help says of its platform, built into the
// command line's help (the build names this file to it).
#pragma once

// The line end the help and the version are read with, on the console and
// by scripts.
#define QM_EOL "\r\n"

// The Windows program expands wildcards itself.
#define QM_WILDCARDS_HELP                                                          \
  "A name whose last part holds * or ? stands for the files it matches, in" QM_EOL \
  "name order (-a *.CFG upgrades them all); one that matches none is not found." QM_EOL
