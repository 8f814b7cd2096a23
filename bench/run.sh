#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of qm_upgrd against the floor of a durable copy of the same file,
# the least a rewrite that survives a power cut must do: the copy, then a
# sync of the copy.
#
#   typical files   median wall time of a whole run over that of
#                   `cp FILE NEW && sync NEW` in the same folder:
#                   samples/MYSHELL.CFG (version 2.4) and bench/data/MY.CFG
#                   (legacy, with MY.COL and MY.KEY; it syncs twice)
#   a large file    a generated version 2.4 file of about 50 MB: median wall
#                   time over that of `cat FILE > NEW && sync NEW`, and the
#                   throughput
#   peak memory     maximum resident set size (/usr/bin/time -v) at 1 MB and
#                   at 50 MB of input, beside cp's
#   many files      `qm_upgrd -a` on 1,000 copies of samples/MYSHELL.CFG,
#                   against 1,000 runs of one name each on the same files
#
# The copy alone (`cp`, `cat`, without the sync) is timed beside the floor.
# Every timed run gets a fresh option file (the tool renames its input to
# NAME.OLD); making it is the untimed preparation of that run. A run is
# timed from the shell's fork to its wait ($EPOCHREALTIME, no process of its
# own), and the runs of the tool, the floor and the copy alone take turns,
# so that all meet the same load of the machine. Builds a Release binary in build-bench/ (or
# $QM_BENCH_BUILD_DIR), with the options a plain build has unless others are
# given, installs what it needs when missing (scripts/setup.sh), and prints
# one markdown table.
#
#   bash bench/run.sh
#   bash bench/run.sh -DQM_STATIC_RUNTIME=ON            # a build with these options
#   QM_BENCH_BINARY=path/to/qm_upgrd bash bench/run.sh   # measure that binary
set -euo pipefail
export LC_ALL=C  # EPOCHREALTIME with a decimal point
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BENCH_BUILD_DIR:-$root/build-bench}
typical_runs=${QM_BENCH_TYPICAL_RUNS:-1000}
large_runs=${QM_BENCH_LARGE_RUNS:-21}
memory_runs=5
many_files=${QM_BENCH_MANY_FILES:-1000}
many_runs=${QM_BENCH_MANY_RUNS:-5}
large_bytes=50000000
small_bytes=1000000

say() { echo "bench: $*" >&2; }

bash "$root/scripts/setup.sh" --build time >&2

if [ -n "${QM_BENCH_BINARY:-}" ]; then
  bin=$(cd "$(dirname "$QM_BENCH_BINARY")" && pwd)/$(basename "$QM_BENCH_BINARY")
  say "measuring $bin"
  mkdir -p "$build"
else
  say "Release build in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF "$@" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target qm_upgrd >/dev/null
  bin=$build/qm_upgrd
fi

work=$build/bench-work
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# race RUNS DIR PREPARE SIDE...: RUNS times, in DIR, times each SIDE (a
# function the caller defines) after its own run of the function PREPARE,
# starting each round with the next side; the wall times in microseconds go
# to DIR/SIDE.us, one a line.
race() {
  local runs=$1 dir=$2 prepare=$3 i j side t0 t1
  shift 3
  local sides=("$@") n=$#
  for side in "${sides[@]}"; do : >"$dir/$side.us"; done
  cd "$dir"
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < n; j++)); do
      side=${sides[$(((i + j) % n))]}
      "$prepare"
      t0=$EPOCHREALTIME
      "$side"
      t1=$EPOCHREALTIME
      echo "$t0 $t1" >>"$side.us"
    done
  done
  cd - >/dev/null
  for side in "${sides[@]}"; do
    awk '{ split($1, a, "."); split($2, b, "."); print (b[1] - a[1]) * 1000000 + (b[2] - a[2]) }' \
      "$dir/$side.us" >"$dir/$side.tmp"
    mv "$dir/$side.tmp" "$dir/$side.us"
  done
}

# A version 2.4 file of about BYTES bytes, mostly a long "[Tools]" list and
# long "[Environments]" blocks, in the layout the shell writes.
generate_large() {
  perl -e '
    use strict; use warnings;
    my $target = shift; my $out = "";
    sub L { $out .= $_[0] . "\r\n" }
    L("[Quillmar V2.4]");
    L($_) for ("[Directories]", "C:\\ZELTA;C:\\ZELTA\\BIN", ".;C:\\ZELTA\\TEXINPUT",
      "C:\\ZELTA\\GRAPHICS", "C:\\ZELTA\\FONTS", "C:\\ZELTA\\TFM", "C:\\ZELTA\\BIBINPUT",
      "C:\\ZELTA\\IDXSTY", "C");
    L($_) for ("[Names]", "C:\\ZELTA\\BIN\\QEDIT.EXE", "1", "C:\\ZELTA\\BIN\\TEX.EXE",
      "C:\\ZELTA\\BIN\\DVIVIEW.EXE", "C:\\ZELTA\\BIN\\DVIHP.EXE", "C:\\ZELTA\\BIN\\DVIPS.EXE",
      "", "0");
    L("[Tools]");
    my $i = 0;
    while (length($out) < $target / 2) {
      $i++;
      L(sprintf("Tool%06d=C:\\TOOLS\\BIN%03d\\TOOL%04d.EXE -o %%df -i %%di %%p",
                $i, $i % 1000, $i % 10000));
    }
    L($_) for ("[Formats]", "Format ~P~lain TeX=plain.fmt", "Format L~a~TeX=lplain.fmt", "1",
      "C:\\ZELTA\\FMT", "-x &%ff %Np", "-s %nl %Bp",
      ".AUX.BAK.BBL.BLG.DVI.GLO.IDX.ILG.IND.LOF.LOG.LOT.TOC");
    L($_) for ("[Output]", "%ol %Bp.DVI", "/l%-sl /t%-st /b%-ss /e%-se %Bp.DVI",
      "-p%-ss -l%-se %Bp.DVI", "%sm", "0");
    L("[Environments]");
    my $tail = 240;  # the sections after "[Environments]"
    my $b = 0;
    while (length($out) < $target - $tail) {
      $b++;
      L(sprintf("<Env%05d>", $b));
      for my $v (1 .. 200) {
        last if length($out) >= $target - $tail;
        L(sprintf("VAR%03d=C:\\ZELTA\\LIB\\SET%05d\\DIR%03d;%%dp;%%di", $v, $b, $v));
      }
    }
    L($_) for ("[Video]", "1F" x 63, "SHADOWS=1", "[Editor]", ("") x 10, "%sc",
      "EDITFLAGS=3340", "[Mouse]", "8", "0");
    binmode STDOUT;
    print $out;
  ' "$1"
}

# check_run DIR NAME ORIGINAL: one more run of the tool in DIR after the
# preparation, to check what the timed ones did: status 0, nothing printed,
# NAME.OLD the same as ORIGINAL, no upgrade.tmp left.
check_run() {
  local dir=$1 name=$2 original=$3 status=0
  (cd "$dir" && prepare)
  (cd "$dir" && "$bin" "$name" >"$dir/stdout") || status=$?
  if [ "$status" -ne 0 ] || [ -s "$dir/stdout" ] || [ -e "$dir/upgrade.tmp" ] ||
    ! cmp -s "$dir/$name.OLD" "$original"; then
    say "the upgrade of $name.CFG went wrong: status $status, output: $(cat "$dir/stdout")"
    exit 1
  fi
}

# typical NAME PRISTINE_DIR: the typical runs, in a folder holding the files
# of PRISTINE_DIR; sets tool_us, floor_us and copy_us.
typical() {
  local name=$1 pristine=$2 dir=$work/typical-$1
  mkdir -p "$dir"
  cp "$pristine"/* "$dir/"
  say "typical $name.CFG: $typical_runs runs each"
  prepare() {
    rm -f "$name.OLD" COPY.CFG upgrade.tmp
    cp "$pristine/$name.CFG" "$name.CFG"
  }
  tool() { "$bin" "$name" >/dev/null; }
  floor() { cp "$name.CFG" COPY.CFG && sync COPY.CFG; }
  copy() { cp "$name.CFG" COPY.CFG; }
  race 20 "$dir" prepare tool floor copy  # warming up
  race "$typical_runs" "$dir" prepare tool floor copy
  check_run "$dir" "$name" "$pristine/$name.CFG"
  tool_us=$(median "$dir/tool.us")
  floor_us=$(median "$dir/floor.us")
  copy_us=$(median "$dir/copy.us")
}

typical MYSHELL "$root/samples"
v24_tool=$tool_us v24_floor=$floor_us v24_cp=$copy_us
typical MY "$root/bench/data"
leg_tool=$tool_us leg_floor=$floor_us leg_cp=$copy_us

say "generating a version 2.4 file of $large_bytes bytes and one of $small_bytes"
mkdir -p "$work/large" "$work/small"
generate_large "$large_bytes" >"$work/large/BIG.SRC"
generate_large "$small_bytes" >"$work/small/BIG.SRC"
large_size=$(stat -c %s "$work/large/BIG.SRC")

# The large runs link the option file in afresh: the tool only reads and
# renames it, and a link keeps the untimed preparation short.
prepare() {
  rm -f BIG.CFG BIG.OLD COPY.CFG upgrade.tmp
  ln BIG.SRC BIG.CFG
}
tool() { "$bin" BIG >/dev/null; }
floor() { cat BIG.CFG >COPY.CFG && sync COPY.CFG; }
copy() { cat BIG.CFG >COPY.CFG; }
say "large file: $large_runs runs each"
race 2 "$work/large" prepare tool floor copy
race "$large_runs" "$work/large" prepare tool floor copy
check_run "$work/large" BIG "$work/large/BIG.SRC"
large_out=$(stat -c %s "$work/large/BIG.CFG")
large_tool=$(median "$work/large/tool.us")
large_floor=$(median "$work/large/floor.us")
large_cat=$(median "$work/large/copy.us")

# peak_kib DIR COMMAND...: the maximum resident set size in KiB of COMMAND,
# run in DIR after the preparation, the largest of $memory_runs runs.
# Address-space randomisation is off (setarch -R); what still varies from run
# to run is how many pages of the shared libraries the kernel maps ahead.
peak_kib() {
  local dir=$1
  shift
  for _ in $(seq "$memory_runs"); do
    (cd "$dir" && prepare && setarch -R /usr/bin/time -v -o "$dir/time.txt" "$@" >/dev/null)
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$dir/time.txt"
  done | sort -n | tail -1
}
say "peak memory: $memory_runs runs each"
mem_tool_small=$(peak_kib "$work/small" "$bin" BIG)
mem_tool_large=$(peak_kib "$work/large" "$bin" BIG)
mem_cp_small=$(peak_kib "$work/small" cp BIG.CFG COPY.CFG)
mem_cp_large=$(peak_kib "$work/large" cp BIG.CFG COPY.CFG)

# Many files: one run of -a against a run of the tool for each name. The
# files are written by the shell itself, so that the preparation starts no
# process per file.
say "$many_files files: -a against one run each, $many_runs runs each"
mkdir -p "$work/many"
many_names=()
for ((i = 0; i < many_files; i++)); do many_names+=("$(printf 'F%04d' "$i")"); done
sample=$(cat "$root/samples/MYSHELL.CFG" && echo x)
sample=${sample%x}
prepare() {
  rm -f -- ./*.CFG ./*.OLD upgrade.tmp
  local name
  for name in "${many_names[@]}"; do printf '%s' "$sample" >"$name.CFG"; done
}
all() { "$bin" -a "${many_names[@]}" >/dev/null; }
each() {
  local name
  for name in "${many_names[@]}"; do "$bin" "$name" >/dev/null; done
}
race 1 "$work/many" prepare all each
race "$many_runs" "$work/many" prepare all each
(cd "$work/many" && prepare && "$bin" -a "${many_names[@]}" >stdout)
kept=$(find "$work/many" -name 'F*.OLD' | wc -l)
if [ "$kept" -ne "$many_files" ] || [ -s "$work/many/stdout" ] || [ -e "$work/many/upgrade.tmp" ]; then
  say "-a on $many_files files went wrong: $kept kept, output: $(cat "$work/many/stdout")"
  exit 1
fi
many_all=$(median "$work/many/all.us")
many_each=$(median "$work/many/each.us")

# The table.
v24_size=$(stat -c %s "$root/samples/MYSHELL.CFG")
leg_size=$(stat -c %s "$root/bench/data/MY.CFG")
awk -v v24t="$v24_tool" -v v24f="$v24_floor" -v v24c="$v24_cp" \
  -v legt="$leg_tool" -v legf="$leg_floor" -v legc="$leg_cp" \
  -v lt="$large_tool" -v lf="$large_floor" -v lc="$large_cat" -v lsize="$large_size" \
  -v lout="$large_out" -v mts="$mem_tool_small" -v mtl="$mem_tool_large" -v mcs="$mem_cp_small" \
  -v mcl="$mem_cp_large" -v v24size="$v24_size" -v legsize="$leg_size" \
  -v truns="$typical_runs" -v lruns="$large_runs" -v mruns="$memory_runs" '
  function verdict(ok) { return ok ? "met" : "**missed**" }
  BEGIN {
    print "| measurement | qm_upgrd | floor: copy and sync | qm_upgrd / floor | target | | copy alone | qm_upgrd / copy alone |"
    print "|---|---:|---:|---:|---|---|---:|---:|"
    r = v24t / v24f
    printf "| typical 2.4 file (samples/MYSHELL.CFG, %d B): median wall time | %.2f ms | cp + sync %.2f ms | %.2f | <= 1.3 | %s | cp %.2f ms | %.2f |\n", v24size, v24t / 1000, v24f / 1000, r, verdict(r <= 1.3), v24c / 1000, v24t / v24c
    r = legt / legf
    printf "| typical legacy file (bench/data/MY.CFG, %d B, with MY.COL, MY.KEY): median wall time | %.2f ms | cp + sync %.2f ms | %.2f | <= 2 | %s | cp %.2f ms | %.2f |\n", legsize, legt / 1000, legf / 1000, r, verdict(r <= 2), legc / 1000, legt / legc
    r = lt / lf
    printf "| large 2.4 file (%.1f MB in, %.1f MB out): median wall time | %.1f ms | cat + sync %.1f ms | %.2f | <= 2 | %s | cat %.1f ms | %.2f |\n", lsize / 1e6, lout / 1e6, lt / 1000, lf / 1000, r, verdict(r <= 2), lc / 1000, lt / lc
    printf "| large 2.4 file: throughput (MB of input per second) | %.0f MB/s | cat + sync %.0f MB/s | | | | cat %.0f MB/s | |\n", lsize / lt, lsize / lf, lsize / lc
    d = mts - mcs
    printf "| peak resident memory, 1 MB input | %d KiB | cp %d KiB | %+d KiB | <= cp + 1024 KiB | %s | | |\n", mts, mcs, d, verdict(d <= 1024)
    d = mtl - mcl
    printf "| peak resident memory, 50 MB input | %d KiB | cp %d KiB | %+d KiB | <= cp + 1024 KiB | %s | | |\n", mtl, mcl, d, verdict(d <= 1024)
    d = mtl - mts
    printf "| peak memory growth, 1 MB to 50 MB input | %+d KiB | cp %+d KiB | | the same (within 64 KiB) | %s | | |\n", d, mcl - mcs, verdict(d >= -64 && d <= 64)
    printf "\nMedians of %d runs (typical) and %d runs (large) of each command, taking turns with the floor and the copy alone, a fresh option file for every run; peak memory the largest of %d runs with address-space randomisation off.\n", truns, lruns, mruns
  }'
awk -v n="$many_files" -v a="$many_all" -v e="$many_each" -v runs="$many_runs" 'BEGIN {
  print ""
  print "| measurement | qm_upgrd -a, all names | one run per name | -a / one run each | target | |"
  print "|---|---:|---:|---:|---|---|"
  printf "| %d typical 2.4 files (samples/MYSHELL.CFG): median wall time | %.0f ms | %.0f ms | %.2f | < 1 | %s |\n", n, a / 1000, e / 1000, a / e, (a < e) ? "met" : "**missed**"
  printf "\nMedians of %d runs of each, taking turns, the files written afresh before every run.\n", runs
}'
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr)."
