#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the native Windows console program (build-win/qm_upgrd.exe) with the
# MinGW-w64 cross compiler and runs the end-to-end cases against it under
# wine, headless, in a throw-away wine prefix. Installs what is missing.
#
#   QM_BUILD_DIR      the Linux build that holds the end-to-end test binary
#                     (default build/, as for scripts/test.sh)
#   QM_WIN_BUILD_DIR  the Windows build (default build-win/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
winbuild=${QM_WIN_BUILD_DIR:-$root/build-win}

# What the Linux test binary needs, then the cross compiler and wine.
bash "$root/scripts/setup.sh"
packages=(g++-mingw-w64-x86-64-posix wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${packages[@]}"
fi

echo "== building $winbuild/qm_upgrd.exe"
cmake -S "$root" -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DQM_TESTS=OFF >/dev/null
cmake --build "$winbuild" -j"$(nproc)"

echo "== building the end-to-end tests in $build"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DQM_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target e2e_tests

# A fresh wine prefix, no display, no debug output, no Mono or Gecko
# installers; one wine server kept running for all the runs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qm_wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "== preparing a wine prefix"
timeout 180 wineboot -i </dev/null >/dev/null 2>&1
timeout 60 wineserver -w
wineserver -p

# The case folders, and the other end-to-end tests that hold on Windows:
# the option file as a hard link of the scratch file, a keyboard break, a
# full disk, a folder named like the option file and a new file of a
# megabyte. Left out: a symbolic
# link at the scratch name (the Windows host refuses a reparse point there,
# but wine does not show a Linux link as one), a read-only file
# system (wine reports it as access denied, not as a write-protected disk)
# and runs as another user (wine will not use a prefix that user does not
# own).
echo "== end-to-end tests of qm_upgrd.exe under wine"
log=$(mktemp)
status=0
QM_TEST_BINARY="$winbuild/qm_upgrd.exe" QM_TEST_LAUNCHER=wine timeout 600 \
  "$build/tests/e2e_tests" \
  --gtest_filter='Cases/*:BothLayouts/*:RealFaults.AFullDisk*:RealFaults.AFolderNamedLike*:LargeFile.*' \
  </dev/null | tee "$log" || status=$?
count() { grep -cE "^\[ +$1 +\] .* \([0-9]+ ms\)$" "$log" || true; }
echo "windows: $(count OK) passed, $(count FAILED) failed, $(count SKIPPED) skipped"
rm -f "$log"
exit "$status"
