#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the end-to-end case folders that apply to DOS with QM_UPGRD.COM under
# DOSBox, headless, all in one DOSBox start, and hands the result of each
# to case_check, the one check of case folders ("case_check --host dos
# check"): it compares standard output and exit status exactly, and the
# folder tree exactly but with names compared ignoring case; as DOS creates
# names in upper case, each part of a name must be in upper case too, unless
# the case's in/ laid it out so. Which cases apply, why the others are
# skipped, their command tails and the files a case's `generate` script
# writes come from "case_check --host dos plan", and each case's in/ is laid
# out by "case_check lay": case_check is the one reader of the case folders.
# Run by "ctest -L dos" (scripts/test-dos.sh).
#
# Each case gets a folder C:\Cnnn, a result folder as case_check reads it:
# TREE laid out from the case's in/ before DOSBox starts (DOSBox does not see
# files made on the Linux side later). C:\RUN.BAT cd's into each TREE in
# turn, runs QM_UPGRD with the case's command tail (each argument after one
# blank), its standard output redirected to C:\Cnnn\STDOUT, and records the
# exit status in C:\Cnnn\STATUS through C:\ST.BAT, a descending chain of
# "if errorlevel N" for every N from 255 to 1.
#
# Time limits: DOSBox cannot stop one program, so the whole DOSBox process is
# bounded (QM_DOS_TOTAL_LIMIT seconds for the whole run) and watched: when no
# status file has appeared for QM_DOS_CASE_LIMIT seconds, DOSBox is ended.
# A case without a status file did not finish and fails; DOSBox is started
# again for the cases after it.
#
#   QM_DOS_COM          a QM_UPGRD.COM to test (default: built in $QM_DOS_BUILD_DIR)
#   QM_DOS_BUILD_DIR    the DOS build (default build-dos/)
#   QM_CASE_CHECK       the case_check tool (default $QM_BUILD_DIR/tests/case_check),
#                       the one reader of the case folders
#   QM_BUILD_DIR        the Linux build (default build/)
#   QM_DOS_CASES        the case folders (default tests/e2e/cases/)
#   QM_DOS_CASE_LIMIT   seconds one case may take (default 30)
#   QM_DOS_TOTAL_LIMIT  seconds all of them may take (default 600)
#   QM_DOS_NO_INSTALL   when set, a missing dosbox or QM_DOS_COM skips the run
#                       (status 77) instead of dosbox being installed
#   QM_DOS_KEEP         when set, the DOS drive is kept (and named) for a look
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
build_dir=${QM_BUILD_DIR:-$root/build}
check=${QM_CASE_CHECK:-$build_dir/tests/case_check}
cases=${QM_DOS_CASES:-$root/tests/e2e/cases}
case_limit=${QM_DOS_CASE_LIMIT:-30}
total_limit=${QM_DOS_TOTAL_LIMIT:-600}
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"

if [ -n "${QM_DOS_NO_INSTALL:-}" ]; then
  command -v dosbox >/dev/null || { echo "dos: dosbox is not installed"; exit 77; }
else
  dosbox_install
fi
dos_case_tools dos "$root" "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_dos.XXXXXX")
if [ -n "${QM_DOS_KEEP:-}" ]; then echo "== the DOS drive: $work/C"; else trap 'rm -rf "$work"' EXIT; fi
drive=$work/C
mkdir -p "$drive/BIN"
cp "$com" "$drive/BIN/QM_UPGRD.COM"
dos_status_bat "$drive/ST.BAT"

"$check" --host dos plan "$cases" "$work/gen" >"$work/plan"
names=()    # the cases that run, in order
sources=()  # the folder each one is read from
skipped=0
n=0
while IFS=$'\t' read -r what name folder tail; do
  if [ "$what" = skip ]; then
    echo "skip $name: $folder"
    skipped=$((skipped + 1))
    continue
  fi
  n=$((n + 1))
  id=$(printf 'C%03d' "$n")
  "$check" lay "$folder" "$drive/$id/tree"
  line="QM_UPGRD$tail"
  printf 'cd \\%s\\TREE\r\n%s>C:\\%s\\STDOUT\r\ncall C:\\ST.BAT C:\\%s\\STATUS\r\n' \
    "$id" "$line" "$id" "$id" >"$work/$id.bat"
  names+=("$name")
  sources+=("$folder")
done <"$work/plan"
total=$n

# The status files written so far.
finished() { find "$drive" -mindepth 2 -maxdepth 2 -iname STATUS | wc -l; }

# No run writes a file over 64 MiB (far above the few MB the largest case
# writes): a build that loops while writing fails instead of filling the disk.
ulimit -f $((64 * 1024))

# The runs: DOSBox for the cases from `first` on, again after a case that
# did not finish.
conf=$work/dosbox.conf
dosbox_conf "$drive" "$conf"
declare -A stuck=()
start_time=$SECONDS
started=$EPOCHREALTIME
first=1
while [ "$first" -le "$total" ]; do
  left=$((total_limit - (SECONDS - start_time)))
  if [ "$left" -le 0 ]; then
    for ((i = first; i <= total; i++)); do stuck[$i]="not run: the whole run took over ${total_limit} s"; done
    break
  fi
  {
    printf '@echo off\r\n'
    for ((i = first; i <= total; i++)); do cat "$work/$(printf 'C%03d' "$i").bat"; done
    printf 'cd \\\r\n'
  } >"$drive/RUN.BAT"
  dosbox_start "$conf" "$left"
  seen=$(finished)
  since=$SECONDS
  ended_by_us=""
  while kill -0 "$dosbox_pid" 2>/dev/null; do
    sleep 0.1
    now=$(finished)
    if [ "$now" -ne "$seen" ]; then
      seen=$now
      since=$SECONDS
    elif [ $((SECONDS - since)) -ge "$case_limit" ]; then
      kill "$dosbox_pid" 2>/dev/null || true
      ended_by_us=1
      break
    fi
  done
  status=0
  dosbox_wait || status=$?
  next=$((total + 1))
  for ((i = first; i <= total; i++)); do
    if [ -z "$(find "$drive/$(printf 'C%03d' "$i")" -maxdepth 1 -iname STATUS)" ]; then
      if [ -n "$ended_by_us" ]; then
        stuck[$i]="did not finish within ${case_limit} s"
      elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        stuck[$i]="did not finish: the whole run took over ${total_limit} s"
      else
        stuck[$i]="did not finish: DOSBox ended (status $status)"
      fi
      next=$((i + 1))
      break
    fi
  done
  first=$next
done
elapsed=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')

passed=0
failed=0
for ((i = 1; i <= total; i++)); do
  name=${names[$((i - 1))]}
  id=$(printf 'C%03d' "$i")
  if [ -n "${stuck[$i]:-}" ]; then
    echo "FAIL $name ($id)"
    echo "  ${stuck[$i]}"
    failed=$((failed + 1))
    continue
  fi
  result=0
  problems=$("$check" --host dos check "${sources[$((i - 1))]}" "$drive/$id") || result=$?
  if [ "$result" -eq 0 ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name ($id)"
    echo "$problems"
    failed=$((failed + 1))
  fi
done
if [ "$failed" -gt 0 ]; then
  echo "== DOSBox's messages"
  cat "$conf.log"
fi
echo "dos: $passed passed, $failed failed, $skipped skipped, in ${elapsed} s"
[ "$failed" -eq 0 ]
