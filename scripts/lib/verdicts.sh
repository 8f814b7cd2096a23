# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The tally of a script's checks; sourced by scripts/test-dos-disks.sh and
# scripts/test-wine-attributes.sh.
#
#   problem TEXT...      notes a problem of the check under way
#   same WANT GOT WHAT   notes a problem when the file GOT differs from WANT
#   verdict NAME         reports the check NAME, ok or with its problems
#   skip NAME WHY        reports the check NAME as skipped, and why
#
# The counts are in $passed, $failed and $skipped.
passed=0
failed=0
skipped=0
problems=()
problem() { problems+=("$*"); }
same() { cmp -s "$1" "$2" || problem "$3 differs from $1"; }
verdict() {
  if [ "${#problems[@]}" -eq 0 ]; then
    echo "ok   $1"
    passed=$((passed + 1))
  else
    echo "FAIL $1"
    printf '  %s\n' "${problems[@]}"
    failed=$((failed + 1))
  fi
  problems=()
}
skip() {
  echo "skip $1: $2"
  skipped=$((skipped + 1))
}
