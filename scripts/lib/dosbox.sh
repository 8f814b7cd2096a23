# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Helpers for running DOS programs under DOSBox, headless; sourced by
# scripts/test-dos.sh, scripts/package-dos.sh and bench/dos.sh.
#
#   dosbox_install           installs dosbox when it is missing
#   dos_com ROOT BUILD       sets $com: $QM_DOS_COM when set, else the
#                            QM_UPGRD.COM built from ROOT in BUILD
#   dos_case_tools WHO ROOT BUILD
#                            makes sure of $check, the case checker (built
#                            in the Linux build $build_dir when it has one),
#                            then dos_com ROOT BUILD; run by ctest
#                            (QM_DOS_NO_INSTALL), a missing program ends the
#                            script as skipped (77). WHO names the script in
#                            its messages
#   dosbox_conf DIR FILE     writes FILE, a configuration that mounts DIR as
#                            drive C:, puts C:\BIN on the PATH, runs
#                            C:\RUN.BAT and ends DOSBox
#   dosbox_start FILE SECS   starts DOSBox on FILE in the background, bounded
#                            to SECS seconds; its pid in $dosbox_pid, its
#                            messages in FILE.log
#   dosbox_wait              waits for it; its status is timeout's (124
#                            when the time ran out)
#   dos_lines FILE LINE...   writes the lines to FILE with CR LF ends
#   dos_status_bat FILE      writes FILE, a batch file that writes the exit
#                            status of the program run before it to the file
#                            its argument names (CALL it: ST.BAT C:\R\X.ST)

dosbox_install() {
  bash "$(dirname "${BASH_SOURCE[0]}")/../setup.sh" dosbox
}

# shellcheck disable=SC2034  # $com is for the script that sources this
dos_com() {
  if [ -n "${QM_DOS_COM:-}" ]; then
    com=$QM_DOS_COM
    return 0
  fi
  echo "== building $2/QM_UPGRD.COM" >&2
  cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/dos.cmake" >/dev/null
  cmake --build "$2" -j8 >/dev/null
  com=$2/QM_UPGRD.COM
}

# shellcheck disable=SC2154  # $build_dir and $check are the sourcing script's
dos_case_tools() {
  if [ -z "${QM_CASE_CHECK:-}" ] && [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake --build "$build_dir" --target case_check >/dev/null
  fi
  [ -x "$check" ] || { echo "$1: no case_check at $check (build the tests first)" >&2; exit 1; }
  dos_com "$2" "$3"
  if [ -n "${QM_DOS_NO_INSTALL:-}" ] && [ ! -f "$com" ]; then
    echo "$1: no program $com to test"
    exit 77
  fi
}

# With -conf DOSBox reads no user configuration. A batch file started from
# the autoexec without CALL would take the autoexec's place, and the EXIT
# after it would never run. The CPU runs as fast as the machine lets it: the
# dynamic core, and a fixed number of cycles per emulated millisecond above
# what any machine reaches (with "cycles=max" DOSBox headless leaves most of
# a core idle and runs a 1 MB upgrade three times slower; the default "auto"
# slower still).
dosbox_conf() {
  local dir=$1 file=$2
  cat >"$file" <<EOF
[dosbox]
memsize=16
[cpu]
core=dynamic
cycles=fixed 10000000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$dir"
c:
set PATH=C:\\BIN;Z:\\
call C:\\RUN.BAT
exit
EOF
}

dosbox_start() {
  local conf=$1 secs=$2
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 "$secs" \
    dosbox -conf "$conf" </dev/null >>"$conf.log" 2>&1 &
  dosbox_pid=$!
}

dosbox_wait() {
  local status=0
  wait "$dosbox_pid" || status=$?
  return "$status"
}

dos_lines() {
  local file=$1
  shift
  printf '%s\r\n' "$@" >"$file"
}

# The first "if errorlevel N" that holds, from 255 down, names the status.
dos_status_bat() {
  local n
  {
    printf '@echo off\r\n'
    for ((n = 255; n >= 1; n--)); do printf 'if errorlevel %d goto s%d\r\n' "$n" "$n"; done
    printf 'echo 0>%%1\r\ngoto end\r\n'
    for ((n = 255; n >= 1; n--)); do printf ':s%d\r\necho %d>%%1\r\ngoto end\r\n' "$n" "$n"; done
    printf ':end\r\n'
  } >"$1"
}
