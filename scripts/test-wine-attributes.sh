#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows program (build-win/qm_upgrd.exe) under wine, headless, in
# a throw-away wine prefix, on option files with attributes, set and read
# with wine's own ATTRIB:
#
#   - a read-only sectioned MY.CFG: the new MY.CFG is read-only too (and
#     archive), MY.OLD keeps its attributes;
#   - a read-only, hidden and system legacy MY.CFG with MY.COL and MY.KEY:
#     the new MY.CFG is all three (and archive), MY.OLD keeps them, and the
#     intermediate file, which carries them, is deleted all the same;
#   - a read-only upgrade.tmp left behind: refused with runtime error 5,
#     left as it was, MY.CFG untouched.
#
# The files are the case folders' (tests/e2e/cases/). Installs what is
# missing.
#
#   bash scripts/test-wine-attributes.sh
#
#   QM_WIN_BUILD_DIR  the Windows build (default build-win/)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
winbuild=${QM_WIN_BUILD_DIR:-$root/build-win}
cases=$root/tests/e2e/cases

bash "$root/scripts/setup.sh" cmake make g++-mingw-w64-x86-64-posix wine wine64

echo "== building $winbuild/qm_upgrd.exe"
cmake -S "$root" -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DQM_TESTS=OFF >/dev/null
cmake --build "$winbuild" -j8 >/dev/null
exe=$winbuild/qm_upgrd.exe

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/qm_wine_attr.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
echo "== preparing a wine prefix"
timeout 180 wineboot -i </dev/null >/dev/null 2>&1
timeout 60 wineserver -w
# The server stays up between the runs, rather than ending after each and
# meeting the next start on its way out.
wineserver -p

# shellcheck source=scripts/lib/verdicts.sh
. "$root/scripts/lib/verdicts.sh"

# wine's loader now and then fails to start a program under load, and
# ATTRIB says nothing by its status, so each use of it below is tried up to
# three times, until it shows the file.
#
# attrib_line FILE [+LETTER]: ATTRIB's line for FILE, after setting the
# attribute LETTER when it is given.
attrib_line() {
  local file=$1 _ out
  shift
  for _ in 1 2 3; do
    if [ "$#" -gt 0 ]; then
      (cd "$(dirname "$file")" && timeout 60 wine attrib "$@" "$(basename "$file")" </dev/null) \
        >/dev/null 2>&1 || continue
    fi
    out=$( (cd "$(dirname "$file")" && timeout 60 wine attrib "$(basename "$file")" </dev/null) 2>/dev/null) || continue
    out=$(printf '%s\n' "$out" | tr -d '\r' | grep -F "\\$(basename "$file")") || continue
    printf '%s\n' "$out"
    return 0
  done
  echo "ATTRIB did not show $file" >&2
  return 1
}
# set_attributes FILE LETTER...: gives FILE the attributes (R, H, S).
set_attributes() {
  local file=$1 letter
  shift
  for letter in "$@"; do attrib_line "$file" "+$letter" >/dev/null; done
}
# attributes FILE: its attribute letters as ATTRIB shows them, sorted.
attributes() {
  local line
  line=$(attrib_line "$1") || return 1
  printf '%s\n' "${line%%[A-Za-z]:\\*}" | tr -dc 'AHRS' | fold -w1 | sort | tr -d '\n'
}
# has_attributes FILE WANT: notes a problem unless FILE's attribute letters
# are WANT.
has_attributes() {
  local got
  got=$(attributes "$1") || got=unknown
  [ "$got" = "$2" ] || problem "$(basename "$1") has attributes '$got', not $2"
}
# upgrade DIR: runs qm_upgrd MY in DIR; its status in $status, its output
# in $output. Status 127 is wine's own, when its loader did not start the
# program, which never ends with it; the run is then tried again, up to
# three times.
upgrade() {
  local _
  for _ in 1 2 3; do
    status=0
    output=$(cd "$1" && timeout 60 wine "$exe" MY </dev/null) || status=$?
    [ "$status" -eq 127 ] || return 0
  done
}

# A read-only sectioned file.
dir=$work/ro
mkdir "$dir"
cp "$cases/v24-full-tex-install/in/MY.CFG" "$dir/"
set_attributes "$dir/MY.CFG" R
before=$(attributes "$dir/MY.CFG")
[ "$before" = AR ] || problem "the option file has attributes '$before', not AR, before the run"
upgrade "$dir"
[ "$status" -eq 0 ] || problem "status $status, output: $output"
[ -z "$output" ] || problem "it printed: $output"
same "$cases/v24-full-tex-install/in/MY.CFG" "$dir/MY.OLD" MY.OLD
same "$cases/v24-full-tex-install/out/MY.CFG" "$dir/MY.CFG" MY.CFG
[ ! -e "$dir/upgrade.tmp" ] || problem "upgrade.tmp is left behind"
has_attributes "$dir/MY.CFG" AR
has_attributes "$dir/MY.OLD" "$before"
verdict "a read-only sectioned file"

# A read-only, hidden and system legacy file.
dir=$work/hs
mkdir "$dir"
cp "$cases/leg-v22-companions/in/"* "$dir/"
set_attributes "$dir/MY.CFG" R H S
before=$(attributes "$dir/MY.CFG")
[ "$before" = AHRS ] || problem "the option file has attributes '$before', not AHRS, before the run"
upgrade "$dir"
[ "$status" -eq 0 ] || problem "status $status, output: $output"
same "$cases/leg-v22-companions/in/MY.CFG" "$dir/MY.OLD" MY.OLD
same "$cases/leg-v22-companions/out/MY.CFG" "$dir/MY.CFG" MY.CFG
same "$cases/leg-v22-companions/in/MY.COL" "$dir/MY.COL" MY.COL
same "$cases/leg-v22-companions/in/MY.KEY" "$dir/MY.KEY" MY.KEY
[ "$(find "$dir" -type f | wc -l)" -eq 4 ] || problem "files left: $(ls "$dir")"
has_attributes "$dir/MY.CFG" AHRS
has_attributes "$dir/MY.OLD" "$before"
verdict "a read-only, hidden and system legacy file"

# A read-only scratch file left behind.
dir=$work/tmp
mkdir "$dir"
cp "$cases/v24-full-tex-install/in/MY.CFG" "$dir/"
printf 'left behind\r\n' >"$dir/upgrade.tmp"
set_attributes "$dir/upgrade.tmp" R
upgrade "$dir"
[ "$status" -eq 5 ] || problem "status $status, not 5"
[[ "$output" == "Runtime error 005 at "* ]] || problem "it printed: $output"
same "$cases/v24-full-tex-install/in/MY.CFG" "$dir/MY.CFG" MY.CFG
[ "$(cat "$dir/upgrade.tmp")" = $'left behind\r' ] || problem "upgrade.tmp was changed"
got=$(attributes "$dir/upgrade.tmp") || got=unknown
[[ "$got" == *R* ]] || problem "upgrade.tmp is no longer read-only (attributes '$got')"
[ ! -e "$dir/MY.OLD" ] || problem "MY.OLD exists"
verdict "a read-only upgrade.tmp is refused"

echo "wine attributes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
