#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the DOS package, build-dos/QM_UPGRD.ZIP, laid out as DOS packages
# are (all names in upper case):
#
#   BIN\QM_UPGRD.COM            the program
#   DOC\QM_UPGRD\QM_UPGRD.TXT   the manual page as plain text, CR LF
#   DOC\QM_UPGRD\LICENSE.TXT    the licence, which goes with every copy, CR LF
#   APPINFO\QM_UPGRD.LSM        the package's description (LSM), CR LF
#
# The version is the CMake project's. Then checks the zip's listing, unpacks
# it and upgrades a copy of samples/MYSHELL.CFG with the unpacked program
# under DOSBox: status 0, nothing printed, MYSHELL.OLD the sample, and
# MYSHELL.CFG byte for byte what the Linux build makes of the sample.
#
#   QM_DOS_BUILD_DIR   the DOS build (default build-dos/)
#   QM_DOS_COM         package this QM_UPGRD.COM instead of building one
#   QM_BUILD_DIR       a Linux build that holds qm_upgrd (default build/;
#                      when it has none, one is made in build-dos/linux/)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
linux=${QM_BUILD_DIR:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
# shellcheck source=scripts/dosbox.sh
. "$root/scripts/dosbox.sh"

fail() {
  echo "package-dos: FAILED: $*" >&2
  exit 1
}

bash "$root/scripts/setup.sh" zip unzip groff-base bsdextrautils
dosbox_install

dos_com "$root" "$build"
version=$(bash "$root/scripts/version.sh")
date=$(git -C "$root" log -1 --format=%cs 2>/dev/null || date -u +%F)

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_dospkg.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/BIN" "$tree/DOC/QM_UPGRD" "$tree/APPINFO"
cp "$com" "$tree/BIN/QM_UPGRD.COM"

# The manual, as the build makes it with the version: overstrikes and tabs
# gone, CR LF line ends.
groff -Tascii -mandoc -rLL=78n "$build/man/qm_upgrd.1" 2>"$work/groff.log" | col -bx |
  sed 's/$/\r/' >"$tree/DOC/QM_UPGRD/QM_UPGRD.TXT"
[ ! -s "$work/groff.log" ] || fail "groff: $(cat "$work/groff.log")"
sed 's/$/\r/' "$root/LICENSE" >"$tree/DOC/QM_UPGRD/LICENSE.TXT"

dos_lines "$tree/APPINFO/QM_UPGRD.LSM" \
  "Begin3" \
  "Title:          QM_UPGRD" \
  "Version:        $version" \
  "Entered-date:   $date" \
  "Description:    Upgrades Quillmar option files of shell versions 2.1 to 2.4" \
  "                to the keyed layout of version 2.5, keeping the old file." \
  "Keywords:       Quillmar, Zelta TeX, option file, configuration, upgrade" \
  "Author:         The qm_upgrd authors" \
  "Maintained-by:  qm_upgrd maintainers <maintainers@qm-upgrd.invalid>" \
  "Primary-site:   the qm_upgrd source repository" \
  "Platforms:      DOS" \
  "Copying-policy: MIT" \
  "End"

zipfile=$build/QM_UPGRD.ZIP
rm -f "$zipfile"
# -X: no Unix extra fields; -k would cut the names to 8.3 and lose nothing
# here, the names already are.
(cd "$tree" && TZ=UTC zip -q -X -r "$zipfile" BIN DOC APPINFO)
echo "built $zipfile ($(stat -c %s "$zipfile") bytes), version $version"

echo "== the zip's listing"
unzip -Z1 "$zipfile" | sed 's/^/  /'
expected=$'APPINFO/\nAPPINFO/QM_UPGRD.LSM\nBIN/\nBIN/QM_UPGRD.COM\nDOC/\nDOC/QM_UPGRD/\nDOC/QM_UPGRD/LICENSE.TXT\nDOC/QM_UPGRD/QM_UPGRD.TXT'
[ "$(unzip -Z1 "$zipfile" | sort)" = "$expected" ] || fail "the zip holds other files than these:
$expected"
for f in APPINFO/QM_UPGRD.LSM DOC/QM_UPGRD/QM_UPGRD.TXT DOC/QM_UPGRD/LICENSE.TXT; do
  unzip -p "$zipfile" "$f" | grep -qv $'\r$' && fail "$f has a line without CR LF"
  unzip -p "$zipfile" "$f" | grep -q $'[\b\t]' && fail "$f holds a backspace or a tab"
done
unzip -p "$zipfile" APPINFO/QM_UPGRD.LSM | grep -qx $'Version: *'"$version"$'\r' ||
  fail "the LSM does not give version $version"

echo "== the unpacked program upgrades samples/MYSHELL.CFG under DOSBox"
drive=$work/C
mkdir -p "$drive/WORK"
(cd "$drive" && unzip -q "$zipfile")
cp "$root/samples/MYSHELL.CFG" "$drive/WORK/"
dos_status_bat "$drive/ST.BAT"
dos_lines "$drive/RUN.BAT" "@echo off" "cd \\WORK" \
  "C:\\BIN\\QM_UPGRD MYSHELL>C:\\OUT.TXT" "call C:\\ST.BAT C:\\STATUS.TXT" "cd \\"
dosbox_conf "$drive" "$work/dosbox.conf"
dosbox_start "$work/dosbox.conf" 60
dosbox_wait || fail "DOSBox: status $?: $(cat "$work/dosbox.conf.log")"
[ -f "$drive/STATUS.TXT" ] || fail "the program did not finish: $(cat "$work/dosbox.conf.log")"
status=$(tr -dc 0-9 <"$drive/STATUS.TXT")
echo "in DOSBox: C:\\BIN\\QM_UPGRD MYSHELL, exit status $status"
[ "$status" = 0 ] || fail "exit status $status, output: $(cat "$drive/OUT.TXT")"
[ ! -s "$drive/OUT.TXT" ] || fail "printed: $(cat "$drive/OUT.TXT")"
left=$(find "$drive/WORK" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$left" = "MYSHELL.CFG MYSHELL.OLD " ] || fail "the folder holds: $left"
cmp -s "$drive/WORK/MYSHELL.OLD" "$root/samples/MYSHELL.CFG" || fail "MYSHELL.OLD differs from the sample"

# What the Linux build makes of the same sample.
if [ ! -x "$linux/qm_upgrd" ]; then
  linux=$build/linux
  cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
  cmake --build "$linux" -j8 --target qm_upgrd >/dev/null
fi
mkdir "$work/linux"
cp "$root/samples/MYSHELL.CFG" "$work/linux/"
(cd "$work/linux" && "$linux/qm_upgrd" MYSHELL >/dev/null)
cmp -s "$drive/WORK/MYSHELL.CFG" "$work/linux/MYSHELL.CFG" ||
  fail "MYSHELL.CFG differs from what $linux/qm_upgrd makes"
echo "MYSHELL.OLD equals the sample; MYSHELL.CFG ($(stat -c %s "$drive/WORK/MYSHELL.CFG") bytes)" \
  "equals the Linux build's"
echo "package-dos: OK"
