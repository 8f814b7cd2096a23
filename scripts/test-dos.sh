#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the DOS program (build-dos/QM_UPGRD.COM) and runs the end-to-end
# case folders that apply to DOS under DOSBox, headless, all in one DOSBox
# start, then compares on Linux: standard output and exit status exactly,
# the folder tree exactly but with names compared ignoring case; as DOS
# creates names in upper case, each part of a name must be in upper case
# too, unless the case's in/ laid it out so.
#
# Each case gets a folder C:\Cnnn laid out from its in/ before DOSBox starts
# (DOSBox does not see files made on the Linux side later). C:\RUN.BAT cd's
# into each folder in turn, runs QM_UPGRD with the case's arguments joined by
# one blank, its standard output redirected to C:\R\Cnnn.OUT, and records the
# exit status in C:\R\Cnnn.ST through C:\ST.BAT, a descending chain of
# "if errorlevel N" for every N from 255 to 1.
#
# Time limits: DOSBox cannot stop one program, so the whole DOSBox process is
# bounded (QM_DOS_TOTAL_LIMIT seconds for the whole run) and watched: when no
# status file has appeared for QM_DOS_CASE_LIMIT seconds, DOSBox is ended.
# A case without a status file did not finish and fails; DOSBox is started
# again for the cases after it.
#
# A case applies to DOS unless its `hosts` file leaves `dos` out, or its
# arguments cannot be typed in a DOS batch line: an empty argument, a blank
# or a tab inside one, one of | < > %, or a command tail over 126 bytes.
# A case folder may hold `generate`, a bash script run in a copy of the
# folder before the case, that writes the large files of in/ and out/.
#
#   QM_DOS_BUILD_DIR    the DOS build (default build-dos/)
#   QM_DOS_COM          a QM_UPGRD.COM to test instead of building one
#   QM_DOS_CASES        the case folders (default tests/e2e/cases/)
#   QM_DOS_CASE_LIMIT   seconds one case may take (default 30)
#   QM_DOS_TOTAL_LIMIT  seconds all of them may take (default 600)
#   QM_DOS_KEEP         when set, the DOS drive is kept (and named) for a look
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
cases=${QM_DOS_CASES:-$root/tests/e2e/cases}
case_limit=${QM_DOS_CASE_LIMIT:-30}
total_limit=${QM_DOS_TOTAL_LIMIT:-600}
# shellcheck source=scripts/dosbox.sh
. "$root/scripts/dosbox.sh"

dosbox_install
dos_com "$root" "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_dos.XXXXXX")
if [ -n "${QM_DOS_KEEP:-}" ]; then echo "== the DOS drive: $work/C"; else trap 'rm -rf "$work"' EXIT; fi
drive=$work/C
mkdir -p "$drive/BIN" "$drive/R" "$work/gen"
cp "$com" "$drive/BIN/QM_UPGRD.COM"

dos_status_bat "$drive/ST.BAT"

# why_not_dos FOLDER: prints why the case does not apply to DOS, or nothing.
# The arguments come first: a case DOS cannot even type says so.
why_not_dos() {
  local folder=$1 first reason arg tail=""
  for arg in "${case_args[@]}"; do
    if [ -z "$arg" ]; then
      echo "an empty argument, which a DOS command line cannot hold"
      return
    elif [[ "$arg" == *[[:space:]]* ]]; then
      echo "a blank or a tab inside an argument, which a DOS command line cannot hold"
      return
    elif [[ "$arg" == *[\|\<\>%]* ]]; then
      echo "one of | < > % in an argument, which a DOS batch line takes for itself"
      return
    fi
    tail+=" $arg"
  done
  if [ "${#tail}" -gt 126 ]; then
    echo "a command tail of ${#tail} bytes, over the 126 of DOS"
    return
  fi
  if [ -f "$folder/hosts" ]; then
    first=$(head -n 1 "$folder/hosts")
    if ! [[ " $first " =~ [[:space:]]dos[[:space:]] ]]; then
      reason=$(sed -n 2p "$folder/hosts")
      [ -n "$reason" ] || reason=$(head -n 1 "$folder/about")
      echo "hosts: $first; $reason"
    fi
  fi
}

# read_args FOLDER: the case's arguments into case_args, one per line of
# `args` (the last line needs no LF).
read_args() {
  case_args=()
  [ -f "$1/args" ] || return 0
  local line
  while IFS= read -r line || [ -n "$line" ]; do case_args+=("$line"); done <"$1/args"
}

names=()    # the cases that run, in order
sources=()  # the folder each one is read from
skipped=0
n=0
for folder in "$cases"/*/; do
  folder=${folder%/}
  name=$(basename "$folder")
  read_args "$folder"
  why=$(why_not_dos "$folder")
  if [ -n "$why" ]; then
    echo "skip $name: $why"
    skipped=$((skipped + 1))
    continue
  fi
  if [ -f "$folder/generate" ]; then
    cp -r "$folder" "$work/gen/$name"
    (cd "$work/gen/$name" && bash ./generate)
    folder=$work/gen/$name
  fi
  n=$((n + 1))
  id=$(printf 'C%03d' "$n")
  mkdir -p "$drive/$id"
  [ -d "$folder/in" ] && cp -r "$folder/in/." "$drive/$id/"
  line="QM_UPGRD"
  [ "${#case_args[@]}" -gt 0 ] && line+=" ${case_args[*]}"
  printf 'cd \\%s\r\n%s>C:\\R\\%s.OUT\r\ncall C:\\ST.BAT C:\\R\\%s.ST\r\n' "$id" "$line" "$id" "$id" \
    >"$work/$id.bat"
  names+=("$name")
  sources+=("$folder")
done
total=$n

# The runs: DOSBox for the cases from `first` on, again after a case that
# did not finish.
conf=$work/dosbox.conf
dosbox_conf "$drive" "$conf"
declare -A stuck=()
start_time=$SECONDS
started=$EPOCHREALTIME
first=1
while [ "$first" -le "$total" ]; do
  left=$((total_limit - (SECONDS - start_time)))
  if [ "$left" -le 0 ]; then
    for ((i = first; i <= total; i++)); do stuck[$i]="not run: the whole run took over ${total_limit} s"; done
    break
  fi
  {
    printf '@echo off\r\n'
    for ((i = first; i <= total; i++)); do cat "$work/$(printf 'C%03d' "$i").bat"; done
    printf 'cd \\\r\n'
  } >"$drive/RUN.BAT"
  dosbox_start "$conf" "$left"
  seen=$(find "$drive/R" -name '*.ST' | wc -l)
  since=$SECONDS
  ended_by_us=""
  while kill -0 "$dosbox_pid" 2>/dev/null; do
    sleep 0.1
    now=$(find "$drive/R" -name '*.ST' | wc -l)
    if [ "$now" -ne "$seen" ]; then
      seen=$now
      since=$SECONDS
    elif [ $((SECONDS - since)) -ge "$case_limit" ]; then
      kill "$dosbox_pid" 2>/dev/null || true
      ended_by_us=1
      break
    fi
  done
  status=0
  dosbox_wait || status=$?
  next=$((total + 1))
  for ((i = first; i <= total; i++)); do
    if [ ! -f "$drive/R/$(printf 'C%03d' "$i").ST" ]; then
      if [ -n "$ended_by_us" ]; then
        stuck[$i]="did not finish within ${case_limit} s"
      elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        stuck[$i]="did not finish: the whole run took over ${total_limit} s"
      else
        stuck[$i]="did not finish: DOSBox ended (status $status)"
      fi
      next=$((i + 1))
      break
    fi
  done
  first=$next
done
elapsed=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')

# same EXPECTED ACTUAL WHAT: whether the files hold the same bytes; else a
# problem that shows where they part and both files' first bytes.
shown() { od -An -c "$1" | head -n 8; }
problems=()
problem() { problems+=("$*"); }
same() {
  local where
  where=$(cmp "$1" "$2" 2>&1) && return 0
  problem "$3 differs (${where##*: }): expected"$'\n'"$(shown "$1")"$'\n'"got"$'\n'"$(shown "$2")"
  return 1
}

# Every file below a folder, by relative name in upper case.
tree_upper() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n') | while IFS= read -r f; do
    printf '%s\t%s\n' "${f^^}" "$f"
  done
}

# dos_cased CASE NAME: whether each part of the name NAME (below the case's
# folder) is in upper case, as DOS creates names, or was laid out so by in/.
dos_cased() {
  local src=$1 rest=$2 path="" part
  while [ -n "$rest" ]; do
    part=${rest%%/*}
    [ "$part" = "$rest" ] && rest="" || rest=${rest#*/}
    path+=$part
    [ "$part" = "${part^^}" ] || [ -e "$src/in/$path" ] || return 1
    path+=/
  done
}

passed=0
failed=0
for ((i = 1; i <= total; i++)); do
  name=${names[$((i - 1))]}
  src=${sources[$((i - 1))]}
  id=$(printf 'C%03d' "$i")
  problems=()
  if [ -n "${stuck[$i]:-}" ]; then
    problem "${stuck[$i]}"
  else
    want=$(tr -d ' \r\n' <"$src/status")
    got=$(tr -dc '0-9' <"$drive/R/$id.ST")
    [ "$want" = "$got" ] || problem "status: expected $want, got $got"
    out=$drive/R/$id.OUT
    if [ -f "$src/stdout.prefix" ]; then
      head -c "$(stat -c %s "$src/stdout.prefix")" "$out" >"$work/prefix"
      same "$src/stdout.prefix" "$work/prefix" "the start of standard output" || true
    elif [ -f "$src/stdout" ]; then
      same "$src/stdout" "$out" "standard output" || true
    else
      same /dev/null "$out" "standard output" || true
    fi
    declare -A actual=()
    while IFS=$'\t' read -r upper real; do actual[$upper]=$real; done < <(tree_upper "$drive/$id")
    if [ -d "$src/out" ]; then
      while IFS=$'\t' read -r upper real; do
        if [[ "$upper" == *.ANY ]]; then
          upper=${upper%.ANY}
          [ -n "${actual[$upper]+x}" ] || problem "${real%.any} should exist"
        elif [ -z "${actual[$upper]+x}" ]; then
          problem "$real is missing"
        else
          same "$src/out/$real" "$drive/$id/${actual[$upper]}" "$real" || true
          dos_cased "$src" "${actual[$upper]}" || problem "${actual[$upper]} is not in upper case"
        fi
        unset "actual[$upper]"
      done < <(tree_upper "$src/out")
    fi
    for upper in "${!actual[@]}"; do problem "${actual[$upper]} should not exist"; done
    unset actual
  fi
  if [ "${#problems[@]}" -eq 0 ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name ($id)"
    printf '  %s\n' "${problems[@]}"
    failed=$((failed + 1))
  fi
done
if [ "$failed" -gt 0 ]; then
  echo "== DOSBox's messages"
  cat "$conf.log"
fi
echo "dos: $passed passed, $failed failed, $skipped skipped, in ${elapsed} s"
[ "$failed" -eq 0 ]
