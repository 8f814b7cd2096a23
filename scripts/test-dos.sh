#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the DOS program (build-dos/QM_UPGRD.COM) and runs its tests, the
# CTest label "dos": the end-to-end case folders that apply to DOS under
# DOSBox (dos.cases, scripts/lib/dosbox-cases.sh) and the DOS build against the
# Linux build on 2000 generated option files (dos.differential,
# scripts/diff-dos.sh). The Linux build in QM_BUILD_DIR (default build/) is
# configured with -DQM_DOS_BINARY to hold these tests. Installs what is
# missing.
#
#   bash scripts/test-dos.sh [--no-cases]
#
# With --no-cases the label is not run (CI runs it by itself).
#
#   QM_DOS_BUILD_DIR  the DOS build (default build-dos/)
#   QM_DOS_COM        a QM_UPGRD.COM to test instead of building one
#   QM_BUILD_DIR      the Linux build (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"

bash "$root/scripts/setup.sh"
dosbox_install
bash "$root/scripts/setup.sh" python3
dos_com "$root" "${QM_DOS_BUILD_DIR:-$root/build-dos}"
com=$(cd "$(dirname "$com")" && pwd)/$(basename "$com")

echo "== building the tests in $build"
cmake -S "$root" -B "$build" -DQM_TESTS=ON -DQM_DOS_BINARY="$com" >/dev/null
cmake --build "$build" -j"$(nproc)"

[ "${1:-}" = --no-cases ] && exit 0
echo "== the DOS program's tests: ctest -L dos"
ctest --test-dir "$build" -L dos -j2 --output-on-failure
