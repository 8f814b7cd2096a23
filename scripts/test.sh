#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test (unit and end-to-end). Warnings stop
# the build here; further arguments go to cmake. The labels of the other
# hosts (windows, dos, web) run only where their program is given to the
# build, which their own scripts do: when every test of one was skipped, the
# last lines name it, the script that runs it and the packages it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DQM_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
log=$(mktemp "${TMPDIR:-/tmp}/qm_test.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure | tee "$log" || status=$?

skipped=$(sed -n 's/^\t[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | sort)
for label in windows dos web; do
  tests=$(ctest --test-dir "$build" -N -L "^$label\$" | sed -n 's/^ *Test *#[0-9]*: //p' | sort)
  if [ -z "$tests" ] || [ -n "$(comm -23 <(echo "$tests") <(echo "$skipped"))" ]; then continue; fi
  case $label in
    windows) how="bash scripts/test-windows.sh (g++-mingw-w64-x86-64-posix wine wine64)" ;;
    dos) how="bash scripts/test-dos.sh (clang binutils dosbox python3)" ;;
    web) how="bash scripts/test-web.sh (clang lld binaryen chromium nodejs npm)" ;;
  esac
  echo "test: the label $label was skipped; it runs with $how"
done
exit "$status"
