#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds qm_upgrd and upgrades the option file named (relative to where you
# stand); with no name, upgrades a copy of the bundled sample in a fresh
# temporary folder and shows what became of it. That folder is left for you
# to look at, and its name is shown: delete it when you are done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target qm_upgrd >/dev/null
if [ "$#" -gt 0 ]; then
  exec "$root/build/qm_upgrd" "$@"
fi
work=$(mktemp -d)
cp "$root"/samples/* "$work/"
cd "$work"
echo "In $work:"
ls -l
echo "\$ qm_upgrd MYSHELL"
status=0
"$root/build/qm_upgrd" MYSHELL || status=$?
echo "exit status $status"
ls -l
echo "--- MYSHELL.CFG now ---"
tr -d '\r' < MYSHELL.CFG
echo "--- the folder $work is left as it is; delete it with: rm -r $work"
