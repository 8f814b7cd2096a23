#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the DOS package, build-dos/QM_UPGRD.ZIP, laid out as DOS packages
# are (all names in upper case):
#
#   BIN\QM_UPGRD.COM            the program
#   DOC\QM_UPGRD\QM_UPGRD.TXT   the manual page as plain text for DOS, CR LF
#   DOC\QM_UPGRD\LICENSE.TXT    the licence, which goes with every copy, CR LF
#   DOC\QM_UPGRD\SAMPLES\       a version 2.4 option file and a legacy one
#                               with its companion files (samples/)
#   APPINFO\QM_UPGRD.LSM        the package's description (LSM), CR LF
#   SOURCE\QM_UPGRD\SOURCES.ZIP the sources of the commit checked out (git archive)
#
# as FreeDOS packages of free programs are. The version is the CMake
# project's. The ZIP file is reproducible: its entries in byte order, each
# dated the release's day in CHANGELOG.md at 00:00 (scripts/lib/version.sh
# --epoch), with no attributes of the build host (scripts/lib/zip-tree.py), and
# so is SOURCES.ZIP in it. Then checks the zip's listing and its
# texts (DOS commands, no Unix ones, at most 80 columns), unpacks
# it and upgrades a copy of samples/MYSHELL.CFG with the unpacked program
# under DOSBox: status 0, nothing printed, MYSHELL.OLD the sample, and
# MYSHELL.CFG byte for byte what the Linux build makes of the sample.
#
#   QM_DOS_BUILD_DIR   the DOS build (default build-dos/)
#   QM_DOS_COM         package this QM_UPGRD.COM instead of building one
#   QM_BUILD_DIR       a Linux build that holds qm_upgrd (default build/;
#                      when it has none, one is made in build-dos/linux/)
#
#   bash scripts/package-dos.sh [--build-only]   (--build-only: the ZIP file alone, untried)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
linux=${QM_BUILD_DIR:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"

fail() {
  echo "package-dos: FAILED: $*" >&2
  exit 1
}

build_only=false
[ "${1:-}" = --build-only ] && build_only=true

bash "$root/scripts/setup.sh" zip unzip groff-base bsdextrautils python3 git
$build_only || dosbox_install

dos_com "$root" "$build"
version=$(bash "$root/scripts/lib/version.sh")
date=$(bash "$root/scripts/lib/version.sh" --date)
epoch=$(bash "$root/scripts/lib/version.sh" --epoch)

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_dospkg.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
samples=(MYSHELL.CFG OLDSHELL.CFG OLDSHELL.COL OLDSHELL.KEY)
mkdir -p "$tree/BIN" "$tree/DOC/QM_UPGRD/SAMPLES" "$tree/APPINFO" "$tree/SOURCE/QM_UPGRD"
cp "$com" "$tree/BIN/QM_UPGRD.COM"

# The manual, as the build makes it with the version, rendered for DOS as the
# Windows ZIP file's is for Windows (cmake/doc-file.cmake): overstrikes gone,
# CR LF line ends, any warning of groff an error.
cmake -DMODE=manual -DHOST=dos -DIN="$build/man/qm_upgrd.1" -DGROFF=groff \
  -DOUT="$tree/DOC/QM_UPGRD/QM_UPGRD.TXT" -P "$root/cmake/doc-file.cmake"
sed 's/$/\r/' "$root/LICENSE" >"$tree/DOC/QM_UPGRD/LICENSE.TXT"
# The samples as they are: option files keep their CR LF line ends.
for sample in "${samples[@]}"; do cp "$root/samples/$sample" "$tree/DOC/QM_UPGRD/SAMPLES/"; done

# The package's description as FreeDOS packages write it: a one-line
# Description, a Summary, and no Primary-site, as nothing publishes the
# package yet.
dos_lines "$tree/APPINFO/QM_UPGRD.LSM" \
  "Begin3" \
  "Title:          QM_UPGRD" \
  "Version:        $version" \
  "Entered-date:   $date" \
  "Description:    Upgrades Quillmar option files to the version 2.5 layout" \
  "Summary:        Upgrades an option file of shell versions 2.1 to 2.4 to the" \
  "                keyed layout of 2.5 and keeps the old one as NAME.OLD." \
  "Keywords:       Quillmar, Zelta TeX, option file, configuration, upgrade" \
  "Author:         The qm_upgrd authors" \
  "Maintained-by:  qm_upgrd maintainers <maintainers@qm-upgrd.invalid>" \
  "Platforms:      DOS" \
  "Copying-policy: MIT" \
  "End"

# The sources, as git archive gives the commit checked out.
git -C "$root" rev-parse --verify -q HEAD >/dev/null ||
  fail "$root is not a git checkout with a commit: SOURCES.ZIP is made by git archive"
mkdir "$work/sources"
git -C "$root" archive --format=tar HEAD | tar -xf - -C "$work/sources"
python3 "$root/scripts/lib/zip-tree.py" "$tree/SOURCE/QM_UPGRD/SOURCES.ZIP" "$work/sources" "$epoch"

zipfile=$build/QM_UPGRD.ZIP
rm -f "$zipfile"
python3 "$root/scripts/lib/zip-tree.py" "$zipfile" "$tree" "$epoch" APPINFO BIN DOC SOURCE
echo "built $zipfile ($(stat -c %s "$zipfile") bytes), version $version"
$build_only && exit 0

echo "== the zip's listing"
unzip -Z1 "$zipfile" | sed 's/^/  /'
expected=$(printf '%s\n' APPINFO/ APPINFO/QM_UPGRD.LSM BIN/ BIN/QM_UPGRD.COM DOC/ DOC/QM_UPGRD/ \
  DOC/QM_UPGRD/LICENSE.TXT DOC/QM_UPGRD/QM_UPGRD.TXT DOC/QM_UPGRD/SAMPLES/ \
  "${samples[@]/#/DOC/QM_UPGRD/SAMPLES/}" SOURCE/ SOURCE/QM_UPGRD/ SOURCE/QM_UPGRD/SOURCES.ZIP | sort)
[ "$(unzip -Z1 "$zipfile")" = "$expected" ] || fail "the zip holds other files than these, in this order:
$expected"
# Every entry dated the release's day, at 00:00.
stamp=$(TZ=UTC date -d "@$epoch" +%Y%m%d.000000)
undated=$(unzip -Z -T "$zipfile" | awk -v t="$stamp" 'NF >= 9 && $1 ~ /^[d?-]/ && $7 != t')
[ -z "$undated" ] || fail "entries not dated $stamp:"$'\n'"$undated"
# The sources in it are the commit's.
unzip -p "$zipfile" SOURCE/QM_UPGRD/SOURCES.ZIP >"$work/SOURCES.ZIP"
[ "$(unzip -Z1 "$work/SOURCES.ZIP" | grep -v '/$')" = "$(git -C "$root" ls-tree -r --name-only HEAD)" ] ||
  fail "SOURCES.ZIP does not hold the files of the commit"
lsm=$(unzip -p "$zipfile" APPINFO/QM_UPGRD.LSM | tr -d '\r')
for field in Title Version Entered-date Description Summary Copying-policy; do
  [ "$(grep -c "^$field: " <<<"$lsm")" = 1 ] || fail "the LSM has no single $field"
done
! grep -q '^Primary-site:' <<<"$lsm" || fail "the LSM names a Primary-site"
grep -qx "Entered-date: *$date" <<<"$lsm" || fail "the LSM's Entered-date is not $date"
for f in APPINFO/QM_UPGRD.LSM DOC/QM_UPGRD/QM_UPGRD.TXT DOC/QM_UPGRD/LICENSE.TXT; do
  unzip -p "$zipfile" "$f" | grep -qv $'\r$' && fail "$f has a line without CR LF"
  unzip -p "$zipfile" "$f" | grep -q $'[\b\t]' && fail "$f holds a backspace or a tab"
done
unzip -p "$zipfile" APPINFO/QM_UPGRD.LSM | grep -qx $'Version: *'"$version"$'\r' ||
  fail "the LSM does not give version $version"
# The manual for DOS users: plain ASCII, at most 80 columns, no word cut by a
# hyphen at a line's end, DOS commands and files and no Unix ones.
manual=$work/QM_UPGRD.TXT
unzip -p "$zipfile" DOC/QM_UPGRD/QM_UPGRD.TXT >"$manual"
! grep -q $'[^\r -~]' "$manual" || fail "QM_UPGRD.TXT holds bytes other than printable ASCII"
long=$(tr -d '\r' <"$manual" | awk 'length > 80 { print FNR": "$0 }')
[ -z "$long" ] || fail "QM_UPGRD.TXT has lines over 80 columns:"$'\n'"$long"
! grep -q $'[A-Za-z]-\r$' "$manual" || fail "QM_UPGRD.TXT cuts a word with a hyphen"
unix=$(grep -E '^ *\$ |/usr/|(^| )ls( |$)|qm_upgrd\.exe|LICENSE\.txt' "$manual" || true)
[ -z "$unix" ] || fail "QM_UPGRD.TXT shows a Unix or Windows command or file:"$'\n'"$unix"
for shown in 'C:\> QM_UPGRD ' 'IF ERRORLEVEL 1' 'DOC\QM_UPGRD\LICENSE.TXT' "qm_upgrd $version "; do
  grep -qF "$shown" "$manual" || fail "QM_UPGRD.TXT does not show $shown"
done
for sample in "${samples[@]}"; do
  unzip -p "$zipfile" "DOC/QM_UPGRD/SAMPLES/$sample" | cmp -s - "$root/samples/$sample" ||
    fail "DOC\\QM_UPGRD\\SAMPLES\\$sample is not samples/$sample"
done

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
