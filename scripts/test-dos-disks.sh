#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs QM_UPGRD.COM under DOSBox, headless and in one DOSBox start, on the
# disks and in the memory a DOS user has, which the case folders do not
# show:
#
#   full    drives that are folders of the host (DOSBox's "mount", which
#           buffers what a program writes and drops the error when the
#           buffer cannot be stored), each a small tmpfs with 0, 4 KiB or
#           8 KiB free, for a sectioned file (200 "[Formats]" entries) and a
#           legacy file with NAME.COL and NAME.KEY. A run either ends with
#           status 0 and the whole new file, or with runtime error 101 and
#           no cut file under the option file's name: NAME.OLD holds the
#           original, and NAME.CFG is gone or, for a legacy file that
#           stopped in its second pass, the complete intermediate file.
#           The same inputs on a roomy drive give the case folders' files.
#           Mounting a tmpfs needs root; elsewhere this part is skipped and
#           says why.
#   fat     a FAT floppy image made here (mkfs.fat, mtools): a read-only
#           sectioned MY.CFG and a read-only, hidden and system legacy
#           MY.CFG are upgraded, MY.OLD keeps the attributes and the new
#           MY.CFG takes them (checked when this DOSBox sets attributes at
#           all: DOSBox 0.74 takes function 43h01h and changes nothing,
#           which a probe shows first); a read-only UPGRADE.TMP is refused
#           with 5 and left as it was.
#   memory  LOADFIX leaves the program a block of about 31 KB, room for the
#           file but not for its data and stack: status 8,
#           nothing written; and about 60 KB, more than it needs but less
#           than the 64 KiB DOSBox's SP claims: the upgrade runs.
#
#   bash scripts/test-dos-disks.sh
#
#   QM_DOS_BUILD_DIR    the DOS build (default build-dos/)
#   QM_DOS_COM          a QM_UPGRD.COM to test instead of building one
#   QM_DOS_KEEP         when set, the drives are kept (and named) for a look
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
cases=$root/tests/e2e/cases
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"

dosbox_install
bash "$root/scripts/setup.sh" dosfstools mtools
dos_com "$root" "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_disks.XXXXXX")
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
  if [ -n "${QM_DOS_KEEP:-}" ]; then echo "== kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
drive=$work/C
mkdir -p "$drive/BIN" "$drive/R"
cp "$com" "$drive/BIN/QM_UPGRD.COM"
dos_status_bat "$drive/ST.BAT"
run_bat=$drive/RUN.BAT
printf '@echo off\r\n' >"$run_bat"

# shellcheck source=scripts/lib/verdicts.sh
. "$root/scripts/lib/verdicts.sh"

# run ID DRIVE FOLDER [KB]: a run of QM_UPGRD MY in DRIVE:\FOLDER, its
# standard output in C:\R\ID.OUT and its status in C:\R\ID.ST; with KB,
# LOADFIX holds that much conventional memory during the run.
run() {
  local id=$1 letter=$2 folder=$3 kb=${4:-}
  [ -z "$kb" ] || printf 'LOADFIX -%s >NUL\r\n' "$kb" >>"$run_bat"
  printf '%s:\r\ncd \\%s\r\nQM_UPGRD MY>C:\\R\\%s.OUT\r\ncall C:\\ST.BAT C:\\R\\%s.ST\r\n' \
    "$letter" "$folder" "$id" "$id" >>"$run_bat"
  [ -z "$kb" ] || printf 'LOADFIX -f >NUL\r\n' >>"$run_bat"
}
status_of() { tr -dc '0-9' <"$drive/R/$1.ST" 2>/dev/null || echo none; }
# The last line of a run's standard output, without its CR LF.
last_line() { tail -n 1 "$drive/R/$1.OUT" | tr -d '\r\n'; }

# --- full: host folders on small tmpfs drives --------------------------------
# shellcheck disable=SC2034  # sectioned and legacy are read as ${!layout}
sectioned=$cases/v24-formats-two-hundred-entries
legacy=$cases/leg-v22-companions
full_runs=()
# roomy LAYOUT: the letter that names the layout's run on a roomy drive.
roomy() { local first=${1::1}; echo "${first^^}"; }
if [ "$(id -u)" -ne 0 ]; then
  skip "full" "mounting a small tmpfs needs root"
else
  letters=(D E F G H I)
  n=0
  for layout in sectioned legacy; do
    source_case=${!layout}
    for free in 0 4096 8192; do
      letter=${letters[$n]}
      n=$((n + 1))
      dir=$work/full-$layout-$free
      mkdir -p "$dir"
      if ! mount -t tmpfs -o size=256k,mode=0755 tmpfs "$dir" 2>"$work/mount.log"; then
        skip "full" "cannot mount a tmpfs: $(cat "$work/mount.log")"
        full_runs=()
        break 2
      fi
      mounted+=("$dir")
      cp -r "$source_case/in/." "$dir/"
      # The rest of the drive is taken by a file that the checks leave out.
      avail=$(($(stat -f -c '%a' "$dir") * $(stat -f -c '%S' "$dir")))
      head -c $((avail - free)) /dev/zero >"$dir/FILL.BIN"
      left=$(($(stat -f -c '%a' "$dir") * $(stat -f -c '%S' "$dir")))
      [ "$left" -eq "$free" ] || { echo "test-dos-disks: $dir has $left bytes free, not $free" >&2; exit 1; }
      printf 'mount %s "%s" >NUL\r\n' "$letter" "$dir" >>"$run_bat"
      run "F$n" "$letter" ""
      full_runs+=("F$n:$layout:$free:$dir")
    done
    # The same input on a roomy drive.
    mkdir -p "$drive/ROOMY$(roomy "$layout")"
    cp -r "$source_case/in/." "$drive/ROOMY$(roomy "$layout")/"
    run "R$(roomy "$layout")" C "ROOMY$(roomy "$layout")"
  done
fi

# --- fat: a floppy image ------------------------------------------------------
image=$work/fat.img
mkfs.fat -C "$image" 1440 >/dev/null
export MTOOLS_SKIP_CHECK=1
m() { "$@" -i "$image"; }
m mmd ::/RO ::/HS ::/TMP
m mcopy "$cases/v24-full-tex-install/in/MY.CFG" ::/RO/MY.CFG
m mcopy "$legacy/in/MY.CFG" "$legacy/in/MY.COL" "$legacy/in/MY.KEY" ::/HS/
m mcopy "$cases/v24-full-tex-install/in/MY.CFG" ::/TMP/MY.CFG
printf 'left behind\r\n' >"$work/UPGRADE.TMP"
m mcopy "$work/UPGRADE.TMP" ::/TMP/UPGRADE.TMP
printf 'probe\r\n' >"$work/PROBE.TXT"
m mcopy "$work/PROBE.TXT" ::/PROBE.TXT
m mattrib +r ::/RO/MY.CFG
m mattrib +r +h +s ::/HS/MY.CFG
m mattrib +r ::/TMP/UPGRADE.TMP
# attributes PATH: the attribute letters of a file on the image (A, H, R,
# S), sorted.
attributes() {
  m mattrib "::$1" | sed 's/::.*//' | tr -dc 'AHRS' | fold -w1 | sort | tr -d '\n'
}
# A probe that asks DOS to make PROBE.TXT read-only (43h01h), to tell
# whether this DOSBox sets attributes on a FAT drive.
cat >"$work/probe.S" <<'EOF'
        .code16
        .globl _start
_start:
        movw $0x4301, %ax
        movw $0x0001, %cx
        movw $name, %dx
        int $0x21
        movw $0x4C00, %ax
        int $0x21
name:   .asciz "K:\\PROBE.TXT"
EOF
clang --target=i386-unknown-none -c "$work/probe.S" -o "$work/probe.o"
ld.bfd -m elf_i386 --oformat binary -Ttext 0x100 -e _start "$work/probe.o" -o "$drive/BIN/PROBE.COM"
printf 'imgmount k "%s" -t floppy >C:\\R\\IMGMOUNT.OUT\r\nPROBE\r\n' "$image" >>"$run_bat"
run RO K RO
run HS K HS
run TMP K TMP
attributes_before_ro=$(attributes /RO/MY.CFG)
attributes_before_hs=$(attributes /HS/MY.CFG)

# --- memory: LOADFIX leaves less than 64 KiB ----------------------------------
# DOSBox gives a program 632 KB: LOADFIX takes the rest.
for kind in SMALL ROOM; do
  mkdir -p "$drive/$kind"
  cp "$cases/v24-full-tex-install/in/MY.CFG" "$drive/$kind/"
done
run SMALL C SMALL 600
run ROOM C ROOM 572
printf 'cd \\\r\nC:\r\n' >>"$run_bat"

dosbox_conf "$drive" "$work/dosbox.conf"
# Without upper memory, so that what LOADFIX leaves is all there is (DOSBox
# would load the program into its 63 KB of upper memory instead).
sed -i 's/^\[autoexec\]$/[dos]\numb=false\n&/' "$work/dosbox.conf"
dosbox_start "$work/dosbox.conf" 120
dosbox_wait || echo "test-dos-disks: DOSBox ended with status $?" >&2

# --- the checks ---------------------------------------------------------------
check_upgraded() { # DIR CASE: the files of a completed run
  same "$2/in/MY.CFG" "$1/MY.OLD" "MY.OLD"
  same "$2/out/MY.CFG" "$1/MY.CFG" "MY.CFG"
  [ ! -e "$1/UPGRADE.TMP" ] || problem "UPGRADE.TMP is left behind"
}
for layout in sectioned legacy; do
  [ "${#full_runs[@]}" -gt 0 ] || break
  source_case=${!layout}
  [ "$(status_of "R$(roomy "$layout")")" = 0 ] || problem "status $(status_of "R$(roomy "$layout")"), not 0"
  check_upgraded "$drive/ROOMY$(roomy "$layout")" "$source_case"
  verdict "full: $layout on a roomy drive"
done
for entry in "${full_runs[@]}"; do
  IFS=: read -r id layout free dir <<<"$entry"
  source_case=${!layout}
  status=$(status_of "$id")
  outcome="status $status"
  if [ "$status" = 0 ]; then
    check_upgraded "$dir" "$source_case"
    [ ! -s "$drive/R/$id.OUT" ] || problem "it printed: $(cat "$drive/R/$id.OUT")"
  elif [ "$status" = 101 ]; then
    [[ "$(last_line "$id")" == "Runtime error 101 at "* ]] ||
      problem "its last line is '$(last_line "$id")', not the runtime error 101 line"
    if [ ! -e "$dir/MY.OLD" ]; then
      # Stopped before the first rename: the option file is as it was.
      outcome+=", before any rename"
      same "$source_case/in/MY.CFG" "$dir/MY.CFG" "MY.CFG"
    else
      same "$source_case/in/MY.CFG" "$dir/MY.OLD" "MY.OLD"
      [ -e "$dir/UPGRADE.TMP" ] || problem "UPGRADE.TMP is gone"
    fi
    if [ -e "$dir/MY.OLD" ] && [ -e "$dir/MY.CFG" ]; then
      # Only a legacy file's intermediate file, complete: its header, and
      # the "[Mouse]" section its first pass ends with.
      outcome+=", MY.CFG the intermediate file"
      [ "$layout" = legacy ] || problem "MY.CFG exists"
      [ "$(head -c 17 "$dir/MY.CFG")" = $'[Quillmar V2.4]\r\n' ] || problem "MY.CFG has no 2.4 header"
      [ "$(tail -c 16 "$dir/MY.CFG")" = $'[Mouse]\r\n8\r\n0\r\n' ] || problem "MY.CFG is cut"
    fi
  else
    problem "status $status, neither 0 nor 101"
  fi
  verdict "full: $layout with $free bytes free ($outcome)"
done

# The files of the FAT image, taken out.
fat=$work/fat
mkdir -p "$fat"
m mcopy -s -n ::/RO ::/HS ::/TMP "$fat/"
sets_attributes=""
[[ "$(attributes /PROBE.TXT)" == *R* ]] && sets_attributes=1
new_attributes() { # PATH BEFORE: the new file's attributes, where DOSBox sets them
  if [ -n "$sets_attributes" ]; then
    local want
    want=$(printf '%s' "$2A" | fold -w1 | sort -u | tr -d '\n')
    [ "$(attributes "$1")" = "$want" ] || problem "$1 has attributes '$(attributes "$1")', not '$want'"
  fi
}
[ "$(status_of RO)" = 0 ] || problem "status $(status_of RO), not 0"
check_upgraded "$fat/RO" "$cases/v24-full-tex-install"
[ "$(attributes /RO/MY.OLD)" = "$attributes_before_ro" ] || problem "MY.OLD lost its attributes"
new_attributes /RO/MY.CFG "$attributes_before_ro"
verdict "fat: a read-only sectioned file"
[ "$(status_of HS)" = 0 ] || problem "status $(status_of HS), not 0"
check_upgraded "$fat/HS" "$legacy"
same "$legacy/in/MY.COL" "$fat/HS/MY.COL" "MY.COL"
same "$legacy/in/MY.KEY" "$fat/HS/MY.KEY" "MY.KEY"
[ "$(attributes /HS/MY.OLD)" = "$attributes_before_hs" ] || problem "MY.OLD lost its attributes"
new_attributes /HS/MY.CFG "$attributes_before_hs"
verdict "fat: a read-only, hidden and system legacy file"
[ -n "$sets_attributes" ] ||
  echo "note: this DOSBox does not set attributes (43h01h) on a FAT drive: the new files' attributes were not checked"
[ "$(status_of TMP)" = 5 ] || problem "status $(status_of TMP), not 5"
[[ "$(last_line TMP)" == "Runtime error 005 at "* ]] || problem "its last line is '$(last_line TMP)'"
same "$cases/v24-full-tex-install/in/MY.CFG" "$fat/TMP/MY.CFG" "MY.CFG"
same "$work/UPGRADE.TMP" "$fat/TMP/UPGRADE.TMP" "UPGRADE.TMP"
[[ "$(attributes /TMP/UPGRADE.TMP)" == *R* ]] || problem "UPGRADE.TMP is no longer read-only"
[ ! -e "$fat/TMP/MY.OLD" ] || problem "MY.OLD exists"
verdict "fat: a read-only UPGRADE.TMP is refused"

[ "$(status_of SMALL)" = 8 ] || problem "status $(status_of SMALL), not 8"
[ ! -s "$drive/R/SMALL.OUT" ] || problem "it printed: $(cat "$drive/R/SMALL.OUT")"
same "$cases/v24-full-tex-install/in/MY.CFG" "$drive/SMALL/MY.CFG" "MY.CFG"
[ "$(find "$drive/SMALL" -type f | wc -l)" -eq 1 ] || problem "files were made: $(ls "$drive/SMALL")"
verdict "memory: a block of 31 KB ends with status 8"
[ "$(status_of ROOM)" = 0 ] || problem "status $(status_of ROOM), not 0"
check_upgraded "$drive/ROOM" "$cases/v24-full-tex-install"
verdict "memory: a block of 60 KB is enough"

if [ "$failed" -gt 0 ]; then
  echo "== DOSBox's messages"
  cat "$work/dosbox.conf.log"
fi
echo "dos disks: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
