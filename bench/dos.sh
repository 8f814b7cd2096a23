#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the DOS build under DOSBox: a version 2.4 file of 1 MB (the
# generator of bench/run.sh) upgraded by QM_UPGRD.COM, side by side with DOS
# COPY of the same file, all in one DOSBox start.
#
# How it is timed: DOSBox's own clock has 1/18 s steps, so the time is taken
# on the Linux side, from the moments marker files appear. The batch file
# writes a marker (echo x>C:\M\name) before and after each timed step, and
# each marker's modification time is the moment DOSBox wrote it. File times
# move in steps of the kernel's clock tick (4 ms here), so a step runs its
# command several times, on files of its own, and counts as that many: 5
# upgrades of Q1.CFG to Q5.CFG, 20 COPYs of the file to new names (DOSBox
# runs COPY as code of its own, in well under a tick), 5 runs of BLKCOPY.COM,
# a DOS program that copies the file in 4 KiB blocks (bench/dos/), which
# shows what the reading and writing alone cost an emulated program. Each
# round lays out fresh option files (untimed), then runs the three steps in
# an order of its own. A first round warms DOSBox up (its dynamic core
# translates a program's code on first use) and is not counted. Prints the
# medians in one markdown table.
#
#   bash bench/dos.sh
#   QM_DOS_COM=path/to/QM_UPGRD.COM bash bench/dos.sh   # measure that program
#   QM_BENCH_DOS_ROUNDS=N                              # rounds counted (default 9)
#   QM_DOS_CYCLES="max"                                # DOSBox's cycles= setting
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_DOS_BUILD_DIR:-$root/build-dos}
rounds=${QM_BENCH_DOS_ROUNDS:-9}
copies=20
blkcopies=5
upgrades=5
bytes=1000000
# shellcheck source=scripts/lib/dosbox.sh
. "$root/scripts/lib/dosbox.sh"

say() { echo "bench-dos: $*" >&2; }

if ! command -v dosbox >/dev/null; then
  say "skipped: dosbox is not installed (apt-get install dosbox)"
  exit 0
fi
dos_com "$root" "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_dosbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
drive=$work/C
mkdir -p "$drive/BIN" "$drive/B" "$drive/M"
cp "$com" "$drive/BIN/QM_UPGRD.COM"
# shellcheck disable=SC1090
. <(sed -n '/^generate_large() {/,/^}/p' "$root/bench/run.sh")
generate_large "$bytes" >"$drive/B/BIG.SRC"
size=$(stat -c %s "$drive/B/BIG.SRC")

# The emulated floor: BLKCOPY.COM (bench/dos/), a DOS program that copies
# the file in blocks of 4 KiB, the block size of QM_UPGRD.COM's buffers.
flags=(--target=i386-unknown-none -m16 -march=i386 -ffreestanding -fno-pic -O2
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
clang "${flags[@]}" -c "$root/bench/dos/blkcopy.c" -o "$work/blkcopy.o"
clang "${flags[@]}" -c "$root/bench/dos/start.S" -o "$work/start.o"
ld -m elf_i386 -T "$root/bench/dos/com.ld" "$work/start.o" "$work/blkcopy.o" -o "$drive/BIN/BLKCOPY.COM"

# step NAME N TIMES COMMAND: the batch lines that time TIMES runs of COMMAND
# (@ stands for the run's number) as step NAME of round N.
step() {
  local name=$1 n=$2 times=$3 command=$4 k
  printf 'echo x>C:\\M\\%s%dA\r\n' "$name" "$n"
  for ((k = 1; k <= times; k++)); do printf '%s\r\n' "${command//@/$k}"; done
  printf 'echo x>C:\\M\\%s%dB\r\n' "$name" "$n"
}
# round N: the batch lines of round N: fresh option files Q1.CFG ... (and
# no Q1.OLD ...), untimed, then the three steps in an order of their own.
round() {
  local n=$1 s k
  printf 'if exist Q*.* del Q*.*\r\nif exist X*.CFG del X*.CFG\r\nif exist Y*.CFG del Y*.CFG\r\n'
  for ((k = 1; k <= upgrades; k++)); do printf 'copy BIG.SRC Q%d.CFG>NUL\r\n' "$k"; done
  for s in 0 1 2; do
    case $(((n + s) % 3)) in
      0) step C "$n" "$copies" "copy BIG.SRC X@.CFG>NUL" ;;
      1) step B "$n" "$blkcopies" "BLKCOPY BIG.SRC Y@.CFG" ;;
      2) step U "$n" "$upgrades" "QM_UPGRD Q@>NUL" ;;
    esac
  done
}
{
  printf '@echo off\r\ncd \\B\r\n'
  for ((n = 0; n <= rounds; n++)); do round "$n"; done
  printf 'cd \\\r\n'
} >"$drive/RUN.BAT"

say "$rounds rounds (and one to warm up) in one DOSBox start"
dosbox_conf "$drive" "$work/dosbox.conf"
[ -z "${QM_DOS_CYCLES:-}" ] || sed -i "s/^cycles=.*/cycles=$QM_DOS_CYCLES/" "$work/dosbox.conf"
t0=$EPOCHREALTIME
dosbox_start "$work/dosbox.conf" 600
dosbox_wait || { cat "$work/dosbox.conf.log" >&2; say "DOSBox failed"; exit 1; }
t1=$EPOCHREALTIME

# What the last round did: each Qk.OLD the input and Qk.CFG the keyed layout,
# the same for every k; the copies the input.
for f in X1.CFG "X$copies.CFG" Y1.CFG "Y$blkcopies.CFG" Q1.OLD "Q$upgrades.OLD"; do
  cmp -s "$drive/B/$f" "$drive/B/BIG.SRC" || { say "$f differs from the input"; exit 1; }
done
cmp -s -n 17 "$drive/B/Q1.CFG" <(printf '[Quillmar V2.5]\r\n') ||
  { say "Q1.CFG is not in the keyed layout"; exit 1; }
cmp -s "$drive/B/Q1.CFG" "$drive/B/Q$upgrades.CFG" || { say "Q$upgrades.CFG differs from Q1.CFG"; exit 1; }
[ ! -e "$drive/B/UPGRADE.TMP" ] || { say "UPGRADE.TMP was left behind"; exit 1; }
out_size=$(stat -c %s "$drive/B/Q1.CFG")

(cd "$drive/M" && find . -type f -printf '%f %T@\n') | awk -v rounds="$rounds" -v copies="$copies" -v blkcopies="$blkcopies" -v upgrades="$upgrades" \
  -v size="$size" -v out="$out_size" -v total="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { t[$1] = $2 }
  END {
    for (n = 1; n <= rounds; n++) {
      u[n] = (t["U" n "B"] - t["U" n "A"]) / upgrades
      c[n] = (t["C" n "B"] - t["C" n "A"]) / copies
      b[n] = (t["B" n "B"] - t["B" n "A"]) / blkcopies
    }
    mu = median(u, rounds) * 1000
    mc = median(c, rounds) * 1000
    mb = median(b, rounds) * 1000
    printf "| DOS under DOSBox: 2.4 file of %.1f MB in, %.1f MB out | median wall time | MB/s of input | QM_UPGRD / it | target | |\n", size / 1e6, out / 1e6
    print "|---|---:|---:|---:|---|---|"
    printf "| QM_UPGRD.COM | %.0f ms | %.1f | | | |\n", mu, size / mu / 1000
    printf "| DOS COPY (DOSBox runs it as code of its own) | %.2f ms | %.0f | %.0f | <= 2 | %s |\n", mc, size / mc / 1000, mu / mc, (mu <= 2 * mc) ? "met" : "**missed**"
    printf "| BLKCOPY.COM (a DOS program copying in 4 KiB blocks) | %.1f ms | %.0f | %.1f | | |\n", mb, size / mb / 1000, mu / mb
    printf "\nMedians of %d rounds in one DOSBox start (%.1f s in all, with one round to warm up); a step is %d upgrades, %d COPYs or %d BLKCOPYs.\n", rounds, total, upgrades, copies, blkcopies
  }'
echo "DOSBox $(dosbox -version 2>/dev/null | sed -n 's/^DOSBox version \(.*\),.*/\1/p' | head -1), $(sed -n 's/^core=//p' "$work/dosbox.conf") core, cycles $(sed -n 's/^cycles=//p' "$work/dosbox.conf")."
