#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the web page's module against the Linux program on one file:
# the 1 MiB version 2.4 file of the case dos-large-file (written by its
# generate script). The Linux program is timed as a whole process (fork to
# wait, $EPOCHREALTIME, each run on a fresh copy); the module as its
# upgrade() call alone, in Node and in headless Chromium (bench/web.mjs).
# Medians of RUNS runs (default 21). The goal: the module within 2 times the
# Linux program. Builds a Release Linux binary in build-bench/ (or takes
# QM_BENCH_BINARY) and the site (scripts/build-web.sh); Chromium needs
# `npm ci` in tests/web (scripts/test-web.sh does it). Prints one markdown
# table.
#
#   bash bench/web.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
bash "$root/scripts/build-web.sh" >/dev/null
site=${QM_WEB_BUILD_DIR:-$root/build-web}/site
binary=${QM_BENCH_BINARY:-}
if [ -z "$binary" ]; then
  build=${QM_BENCH_BUILD_DIR:-$root/build-bench}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
  cmake --build "$build" -j8 --target qm_upgrd >/dev/null
  binary=$build/qm_upgrd
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/e2e/cases/dos-large-file" "$work/case"
(cd "$work/case" && bash ./generate)
file=$work/case/in/MY.CFG
size=$(stat -c %s "$file")

times=()
for _ in $(seq 0 "$runs"); do
  rm -rf "$work/run" && mkdir "$work/run" && cp "$file" "$work/run/MY.CFG"
  start=$EPOCHREALTIME
  (cd "$work/run" && "$binary" MY)
  end=$EPOCHREALTIME
  times+=("$((10#${end/./} - 10#${start/./}))")
done
linux=$(printf '%s\n' "${times[@]:1}" | sort -n | sed -n "$(((runs + 1) / 2))p")

declare -A module
while read -r where us; do module[$where]=$us; done < <(node "$root/bench/web.mjs" "$site" "$file" MY "$runs")

ratio() { awk -v a="$1" -v b="$linux" 'BEGIN { printf "%.2f", a / b }'; }
echo "| $size bytes, median of $runs | time | against Linux |"
echo "|---|---|---|"
echo "| Linux program, whole process | ${linux} us | 1.00 |"
for where in node chromium; do
  [ -n "${module[$where]:-}" ] || continue
  echo "| module in $where, upgrade() | ${module[$where]} us | $(ratio "${module[$where]}") |"
done
