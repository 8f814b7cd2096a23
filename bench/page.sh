#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the web page on a 30 MiB version 2.4 file (a "[Tools]" list,
# as the case dos-large-file has, thirty times longer): the page's time
# from the click on Upgrade to the result shown against the module's own
# upgrade() call in the same page, and the page's longest task meanwhile
# (bench/page.mjs, headless Chromium). The goals: the page within 2 times
# the module, no task over 100 ms. Builds the site (scripts/build-web.sh);
# needs `npm ci` in tests/web (scripts/test-web.sh does it). Prints one
# markdown table.
#
#   bash bench/page.sh [RUNS]     (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
bash "$root/scripts/build-web.sh" >/dev/null
site=${QM_WEB_BUILD_DIR:-$root/build-web}/site

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN {
  ORS = "\r\n"
  print "[Quillmar V2.4]"
  print "[Mouse]"
  print "8"
  print "0"
  print "[Tools]"
  size = 40
  for (i = 1; size < 30 * 1048576; i++) {
    line = sprintf("Tool%06d=C:\\TOOLS\\BIN%03d\\TOOL%04d.EXE -o %%df -i %%di %%Np", i, i % 1000, i % 10000)
    print line
    size += length(line) + 2
  }
}' >"$work/LARGE.CFG"
node "$root/bench/page.mjs" "$site" "$work/LARGE.CFG" "$runs"
