#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the native Windows console program (build-win/qm_upgrd.exe) with the
# MinGW-w64 cross compiler and its ZIP file for download
# (build-win/qm_upgrd-VERSION-win64.zip), checks what the ZIP file holds,
# upgrades the sample with the exe unpacked from it, all under wine, headless,
# in a throw-away wine prefix, and runs the end-to-end cases against the exe:
# the CTest label "windows" of the Linux build, configured with
# -DQM_WINDOWS_BINARY for it.
# Installs what is missing.
#
#   bash scripts/test-windows.sh [--no-cases]
#
# With --no-cases the label is not run (CI runs it by itself).
#
#   QM_BUILD_DIR      the Linux build that holds the end-to-end tests
#                     (default build/, as for scripts/test.sh)
#   QM_WIN_BUILD_DIR  the Windows build (default build-win/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
winbuild=${QM_WIN_BUILD_DIR:-$root/build-win}

fail() {
  echo "windows: FAILED: $*" >&2
  exit 1
}

# What the Linux test binary needs, then the cross compiler, wine, and groff
# for the manual in the ZIP file.
bash "$root/scripts/setup.sh"
bash "$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix wine wine64 groff-base

echo "== building $winbuild/qm_upgrd.exe"
cmake -S "$root" -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DQM_TESTS=OFF >/dev/null
cmake --build "$winbuild" -j"$(nproc)"
# The command line's rules on the lines as Windows hands them over, for the
# label's windows.command-line.
cmake --build "$winbuild" -j"$(nproc)" --target qm_command_line_probe
winbuild=$(cd "$winbuild" && pwd)

echo "== the ZIP file"
rm -f "$winbuild"/*.zip "$winbuild"/*.json
(cd "$winbuild" && cpack >cpack.log 2>&1) || { cat "$winbuild/cpack.log"; fail "cpack"; }
version=$(bash "$root/scripts/lib/version.sh")
name=qm_upgrd-$version-win64
zip=$winbuild/$name.zip
zips=("$winbuild"/*.zip)
[ "${zips[*]}" = "$zip" ] || fail "cpack made ${zips[*]}, not $zip alone"
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/qm_zip.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
held=$(cd "$unpacked" && find . ! -type d | LC_ALL=C sort)
samples=(MYSHELL.CFG OLDSHELL.CFG OLDSHELL.COL OLDSHELL.KEY)
expected=$(printf "./$name/%s\n" CHANGELOG.txt LICENSE.txt MANUAL.txt README.txt qm_upgrd.exe \
  "${samples[@]/#/samples/}" | LC_ALL=C sort)
[ "$held" = "$expected" ] || fail "$zip holds"$'\n'"$held"$'\n'"instead of"$'\n'"$expected"
folder=$unpacked/$name
# Every text ends each line with CR LF; LICENSE.txt and CHANGELOG.txt are
# their sources, README.txt its source with the version put in.
for text in README.txt LICENSE.txt=LICENSE CHANGELOG.txt=CHANGELOG.md MANUAL.txt; do
  file=$folder/${text%%=*}
  source=${text#*=}
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file does not end with CR LF"
  ! grep -q $'[^\r]$\|^$' "$file" || fail "$file has a line not ended by CR LF"
  [ "$source" = "$text" ] || cmp -s <(tr -d '\r' <"$file") "$root/$source" ||
    fail "$file is not $source with CR LF line ends"
done
cmp -s <(tr -d '\r' <"$folder/README.txt") \
  <(sed "s/@PROJECT_VERSION@/$version/" "$root/packaging/windows/README.txt.in") ||
  fail "README.txt is not packaging/windows/README.txt.in with version $version"
# The texts for Windows users: plain ASCII, at most 80 columns, no word cut
# by a hyphen at a line's end, Windows commands and no Unix ones.
for text in README.txt MANUAL.txt; do
  ! LC_ALL=C grep -q $'[^\r -~]' "$folder/$text" ||
    fail "$text holds bytes other than printable ASCII and CR LF (overstrikes?)"
  long=$(tr -d '\r' <"$folder/$text" | awk 'length > 80 { print FNR": "$0 }')
  [ -z "$long" ] || fail "$text has lines over 80 columns:"$'\n'"$long"
  ! grep -q $'[A-Za-z]-\r$' "$folder/$text" || fail "$text cuts a word with a hyphen"
  ! grep -qE '^ *\$ |/usr/|(^| )ls( |$)' "$folder/$text" ||
    fail "$text shows a Unix command or path: $(grep -E '^ *\$ |/usr/|(^| )ls( |$)' "$folder/$text")"
  grep -q 'C:\\> qm_upgrd ' "$folder/$text" || fail "$text shows no Windows command line"
done
grep -q "^NAME"$'\r'"\$" "$folder/MANUAL.txt" || fail "MANUAL.txt has no NAME section"
grep -q "^qm_upgrd $version .* QM_UPGRD(1)"$'\r'"\$" "$folder/MANUAL.txt" ||
  fail "MANUAL.txt has no footer that shows version $version"
grep -q "IF ERRORLEVEL 1" "$folder/MANUAL.txt" || fail "MANUAL.txt shows no IF ERRORLEVEL"
# The samples, byte for byte.
for sample in "${samples[@]}"; do
  cmp -s "$folder/samples/$sample" "$root/samples/$sample" ||
    fail "samples\\$sample in the ZIP file is not samples/$sample"
done
# The version resource of the exe.
for field in FileVersion ProductVersion; do
  value=$(strings -el "$folder/qm_upgrd.exe" | grep -A1 -x "$field" | sed -n 2p)
  [ "$value" = "$version" ] || fail "qm_upgrd.exe's $field is '$value', not $version"
done
echo "$zip: qm_upgrd.exe (version $version), README.txt, LICENSE.txt, CHANGELOG.txt, MANUAL.txt," \
  "samples\\"

echo "== building the tests in $build, with the Windows program's (ctest -L windows)"
cmake -S "$root" -B "$build" -DQM_TESTS=ON -DQM_WINDOWS_BINARY="$winbuild/qm_upgrd.exe" >/dev/null
cmake --build "$build" -j"$(nproc)"

# A fresh wine prefix, no display, no debug output, no Mono or Gecko
# installers; one wine server kept running for all the runs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qm_wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$unpacked"
}
trap cleanup EXIT

echo "== preparing a wine prefix"
timeout 180 wineboot -i </dev/null >/dev/null 2>&1
timeout 60 wineserver -w
wineserver -p

echo "== the unpacked qm_upgrd.exe on samples/MYSHELL.CFG"
# The same upgrade by the Linux build gives the expected file.
mkdir "$unpacked/linux" "$unpacked/wine"
cp "$root/samples/MYSHELL.CFG" "$unpacked/linux/"
cp "$root/samples/MYSHELL.CFG" "$unpacked/wine/"
(cd "$unpacked/linux" && "$build/qm_upgrd" MYSHELL >/dev/null)
status=0
output=$(cd "$unpacked/wine" && timeout 60 wine "$folder/qm_upgrd.exe" MYSHELL </dev/null) ||
  status=$?
[ "$status" -eq 0 ] || fail "qm_upgrd.exe MYSHELL: exit status $status, output: $output"
[ -z "$output" ] || fail "qm_upgrd.exe MYSHELL printed: $output"
cmp -s "$unpacked/wine/MYSHELL.OLD" "$root/samples/MYSHELL.CFG" ||
  fail "MYSHELL.OLD differs from the sample"
cmp -s "$unpacked/wine/MYSHELL.CFG" "$unpacked/linux/MYSHELL.CFG" ||
  fail "MYSHELL.CFG differs from what the Linux build makes"
[ ! -e "$unpacked/wine/upgrade.tmp" ] || fail "upgrade.tmp was left behind"
echo "exit status 0, nothing printed; MYSHELL.OLD equals the sample, MYSHELL.CFG" \
  "($(wc -c <"$unpacked/wine/MYSHELL.CFG") bytes) equals the Linux build's"

# The case folders, and the other end-to-end tests that hold on Windows
# (tests/CMakeLists.txt says which), each a test of the label, in a wine
# prefix of their own.
[ "${1:-}" = --no-cases ] && exit 0
echo "== end-to-end tests of qm_upgrd.exe under wine: ctest -L windows"
# A test is tried up to three times, as wine now and then fails to start
# under load; a fault of the program fails every time.
ctest --test-dir "$build" -L windows -j4 --repeat until-pass:3 --output-on-failure
