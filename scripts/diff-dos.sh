#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Differential test of QM_UPGRD.COM against the Linux build: makes N random
# option files (scripts/lib/make-option-files.py, seeded, so a run can be
# repeated), upgrades each with the Linux build and, all in one start of
# DOSBox, with QM_UPGRD.COM, and hands both results of every input to
# "case_check compare", the tree comparison of the case folders' check: it
# compares standard output, exit status and every resulting file byte for
# byte. DOSBox runs while the Linux build does the same inputs, several at
# once. Run by "ctest -L dos" (scripts/test-dos.sh) with 2000 inputs.
#
#   bash scripts/diff-dos.sh [N [SEED]]     (default 1000 inputs, seed 1)
#
# What may differ, and is not reported: names in upper case on DOS; "/" for
# "\" in the Linux build's messages; a scratch file left by a run that
# stopped, which holds what reached the disk (4 KiB buffers on DOS, 256 KiB
# on Linux): one must be the start of the other.
#
# Each result is a folder as case_check reads it: tree/ (the input's folder,
# the run's current folder), stdout and status; on the DOS drive C:\Dnnnn\.
#
#   QM_DOS_COM         the QM_UPGRD.COM to test (default: built in build-dos/)
#   QM_LINUX_BINARY    the Linux build's qm_upgrd (default $QM_BUILD_DIR/qm_upgrd)
#   QM_CASE_CHECK      the case_check tool (default $QM_BUILD_DIR/tests/case_check)
#   QM_BUILD_DIR       the Linux build (default build/)
#   QM_DOS_NO_INSTALL  when set, a missing dosbox, python3 or QM_DOS_COM skips
#                      the test (status 77) instead of dosbox being installed
#   QM_DOS_KEEP        when set, the inputs and results are kept (and named)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-1000}
seed=${2:-1}
build_dir=${QM_BUILD_DIR:-$root/build}
linux=${QM_LINUX_BINARY:-$build_dir/qm_upgrd}
check=${QM_CASE_CHECK:-$build_dir/tests/case_check}
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"
if [ -n "${QM_DOS_NO_INSTALL:-}" ]; then
  for tool in dosbox python3; do
    command -v "$tool" >/dev/null || { echo "diff-dos: $tool is not installed"; exit 77; }
  done
else
  dosbox_install
  bash "$root/scripts/setup.sh" python3
fi
[ -x "$linux" ] || { echo "diff-dos: no Linux build at $linux" >&2; exit 1; }
dos_case_tools diff-dos "$root" "$root/build-dos"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_diff.XXXXXX")
if [ -n "${QM_DOS_KEEP:-}" ]; then echo "== kept in $work"; else trap 'rm -rf "$work"' EXIT; fi

started=$EPOCHREALTIME
python3 "$root/scripts/lib/make-option-files.py" "$n" "$seed" "$work/gen"
mapfile -t args <"$work/gen/args.txt"
drive=$work/C
mkdir -p "$drive/BIN" "$work/lin"
cp -r "$work/gen/." "$drive/"
cp -r "$work/gen/." "$work/lin/"
cp "$com" "$drive/BIN/QM_UPGRD.COM"
dos_status_bat "$drive/ST.BAT"
{
  printf '@echo off\r\n'
  for ((i = 1; i <= n; i++)); do
    printf -v id 'D%04d' "$i"
    printf 'cd \\%s\\TREE\r\nQM_UPGRD %s>C:\\%s\\STDOUT\r\ncall C:\\ST.BAT C:\\%s\\STATUS\r\n' \
      "$id" "${args[$((i - 1))]}" "$id" "$id"
  done
  printf 'cd \\\r\n'
} >"$drive/RUN.BAT"

# No run writes a file over 64 MiB (far above the few MB the largest case
# writes): a build that loops while writing fails instead of filling the disk.
ulimit -f $((64 * 1024))

# DOSBox runs while the Linux build does the same inputs.
dosbox_conf "$drive" "$work/dosbox.conf"
dosbox_start "$work/dosbox.conf" 1200

# run_linux "ID ARGUMENTS": the Linux build's run of input ID, its
# arguments split at blanks and tabs as DOS splits them; several at once.
# shellcheck disable=SC2317  # run by xargs
run_linux() {
  local words status=0
  read -ra words <<<"$1"
  (cd "$work/lin/${words[0]}/tree" && timeout 10 "$linux" "${words[@]:1}" >../stdout) || status=$?
  echo "$status" >"$work/lin/${words[0]}/status"
}
export -f run_linux
export work linux
# shellcheck disable=SC2016  # $1 is the inner shell's
for ((i = 1; i <= n; i++)); do printf 'D%04d %s\n' "$i" "${args[$((i - 1))]}"; done |
  xargs -d '\n' -n 1 -P "$(($(nproc) < 8 ? $(nproc) : 8))" bash -c 'run_linux "$1"' _

dosbox_wait || echo "diff-dos: DOSBox ended with status $?" >&2
result=0
"$check" compare "$work/lin" "$drive" || result=$?
echo "diff-dos: seed $seed, in $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
exit "$result"
