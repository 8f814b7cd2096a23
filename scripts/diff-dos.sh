#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Differential test of QM_UPGRD.COM against the Linux build: makes N random
# option files (seeded, so a run can be repeated), upgrades each with the
# Linux build and, all in one start of DOSBox, with QM_UPGRD.COM, and
# compares standard output, exit status and every resulting file byte for
# byte. 3000 inputs take about 40 s.
#
#   bash scripts/diff-dos.sh [N [SEED]]     (default 1000 inputs, seed 1)
#
# The inputs: sectioned files (every section, in random orders, repeated,
# missing, with a line too many or too few, odd values, lines over 79 and
# over 255 and up to 5000, up to 180 "[Formats]" entries, large "[Tools]"
# and "[Environments]" sections), keyed and odd headers, legacy files of
# every length with and without NAME.COL (random bytes, short files, wrong
# first lines) and NAME.KEY, CR-only and LF-only line ends, Ctrl-Z inside,
# empty files, an old NAME.OLD or upgrade.tmp left behind; names typed in
# another case, with a folder (SUB\MY), cut (LONGNAME12), the scratch name
# itself (UPGRADE.TMP), and with further arguments.
#
# What may differ, and is not reported: names in upper case on DOS; "/" for
# "\" in the Linux build's messages; a scratch file left by a run that
# stopped, which holds what reached the disk (4 KiB buffers on DOS, 256 KiB
# on Linux): one must be the start of the other.
#
#   QM_DOS_COM        the QM_UPGRD.COM to test (default: built in build-dos/)
#   QM_BUILD_DIR      the Linux build that holds qm_upgrd (default build/)
#   QM_DOS_KEEP       when set, the inputs and results are kept (and named)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-1000}
seed=${2:-1}
linux=${QM_BUILD_DIR:-$root/build}/qm_upgrd
# shellcheck source=scripts/dosbox.sh
. "$root/scripts/dosbox.sh"
command -v python3 >/dev/null || { echo "diff-dos: needs python3" >&2; exit 1; }
[ -x "$linux" ] || { echo "diff-dos: no Linux build at $linux" >&2; exit 1; }
dosbox_install
dos_com "$root" "$root/build-dos"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_diff.XXXXXX")
if [ -n "${QM_DOS_KEEP:-}" ]; then echo "== kept in $work"; else trap 'rm -rf "$work"' EXIT; fi

# gen N SEED DIR: DIR/Dnnnn/ holds each input, DIR/args.txt its arguments.
# cmp DIR: compares DIR/lin/ with DIR/C/ (see above).
py() {
  python3 - "$@" <<'EOF'
import os, random, sys

def gen(n, seed, out):
    rng = random.Random(seed)
    ph = [b"%Np", b"%Bp", b"%di", b"%r", b"#TMP!", b"%df", b"%dp", b"%ol", b"%-sl", b"%sm",
          b"%sc", b"%", b"$", b"%%", b"%N", b"%B"]
    heads = ["[Directories]", "[Names]", "[Tools]", "[Formats]", "[Output]", "[Environments]",
             "[Video]", "[Editor]", "[Mouse]"]
    fixed = {"[Directories]": 8, "[Names]": 8, "[Output]": 5, "[Video]": 2, "[Editor]": 12,
             "[Mouse]": 2}

    def text(most=30, high=False):
        r = rng.random()
        if r < 0.03:
            size = rng.randint(256, 400)
        elif r < 0.06:
            size = rng.choice([78, 79, 80, 254, 255, 256, 257, 1000, 4095, 4096, 4097, 5000])
        elif r < 0.10:
            size = rng.randint(70, 120)
        else:
            size = rng.randint(0, most)
        s = bytearray()
        while len(s) < size:
            x = rng.random()
            if x < 0.15:
                s += rng.choice(ph)
            elif high and x < 0.18:
                s.append(rng.randint(0x80, 0xFF))
            elif x < 0.20:
                s += rng.choice([b"=", b"[", b"<", b" ", b"\\", b":", b"."])
            else:
                s.append(rng.randint(0x21, 0x7E))
        return bytes(s[:size])

    def number():
        return rng.choice([b"0", b"1", b"2", b"5", b"-1", b"$1F", b"  12", b"12 ", b"", b"+",
                           b"99999", b"70000", b"abc", b"$FFFF", b"-$1",
                           str(rng.randint(-40000, 40000)).encode()])

    def section(h, big):
        lines = [h.encode()]
        if h in fixed:
            count = fixed[h] + (rng.choice([-1, 1]) if rng.random() < 0.08 else 0)
            for i in range(count):
                if h == "[Video]" and i == 0:
                    lines.append(bytes(rng.choice(b"0123456789ABCDEFabx")
                                       for _ in range(rng.choice([126, 126, 0, 10, 130, 300]))))
                elif h == "[Video]" and i == 1:
                    lines.append(rng.choice([b"SHADOWS=1", b"SHADOWS=0", b"SHADOWS=", b"X"]))
                elif h == "[Editor]" and i == 11:
                    lines.append(b"EDITFLAGS=" + number())
                elif h == "[Mouse]" or (h == "[Names]" and i == 1):
                    lines.append(number())
                elif h == "[Directories]" and i == 7:
                    lines.append(rng.choice([b"C", b"D", b"", b"CD"]))
                else:
                    lines.append(text(40, True))
        elif h == "[Tools]":
            for _ in range(rng.choice([0, 1, 2, 5, 20] + ([300, rng.randint(0, 3000)] if big else []))):
                lines.append(text(12) + b"=" + text(40))
        elif h == "[Formats]":
            for _ in range(rng.choice([0, 1, 3, 6, 12, 40, 100, 150, rng.randint(0, 180)])):
                lines.append(rng.choice([b"Format ", b"FORMAT ", b"format ", b"FoRmAt "]) +
                             text(25) + b"=" + text(12))
            lines.append(number())
            lines += [text(40) for _ in range(4)]
        elif h == "[Environments]":
            if rng.random() < 0.2:
                lines.append(text(10))
            for _ in range(rng.choice([0, 1, 3, 6, 10] + ([200] if big else []))):
                lines.append(b"<" + text(10) + b">")
                lines += [text(10) + b"=" + text(30) for _ in range(rng.randint(0, 6))]
                if rng.random() < 0.1:
                    lines.append(b"")
        return lines

    def sectioned():
        big = rng.random() < 0.2
        r = rng.random()
        lines = [b"[Quillmar V2.4]" if r < 0.85 else b"[Quillmar V2.5]" if r < 0.9 else
                 rng.choice([b"[Quillmar V2.4] ", b"[quillmar V2.4]", b"[Quillmar V2.4]\t"])]
        order = heads[:]
        rng.shuffle(order)
        if rng.random() < 0.3:
            order = order[:rng.randint(0, 9)]
        if rng.random() < 0.2:
            order += rng.sample(heads, rng.randint(1, 4))
        if rng.random() < 0.05:
            order.insert(rng.randint(0, len(order)), "[video]")
        for h in order:
            lines += section(h, big)
        return lines

    def legacy():
        v23 = rng.random() < 0.4
        lines = []
        for i in range(1, rng.choice([0, 1, 5, 12, 20, 25, 26, 27, 30, rng.randint(1, 30)]) + 1):
            j = i - 1 if v23 and i > 8 else i
            if v23 and i == 8:
                lines.append(bytes([rng.choice(b"CDEcd")]))
            elif i == 1:
                lines.append(bytes(c for c in text(60) if c <= 0x7F))
            elif j == 10:
                lines.append(rng.choice([b"E:\\TEX\\TEX.EXE", b"e:\\tex.exe", b"TEX.EXE", b"", b"D:"]))
            elif j == 16:
                lines.append(b" ".join(rng.choice([b"$P", b"$F", b"$e", b"$p", b"$x", b"$$", b"$",
                                                   b"-o", b"$Q", b"$E", b"$I"])
                                       for _ in range(rng.randint(0, 30))))
            elif j == 18:
                lines.append(number())
            elif j == 25:
                lines.append(rng.choice([b"", b"", b"C:\\DVIPS\\CONFIG.PS", text(100)]))
            elif j == 26:
                lines.append(rng.choice([b"0", b"1", b"", b"yes", b"01"]))
            else:
                lines.append(text(50, True))
        return lines

    def join(lines):
        ends = rng.choice([[b"\r\n"]] * 17 + [[b"\n"], [b"\r"], [b"\r\n", b"\r\n", b"\r", b"\n"]])
        data = b"".join(line + rng.choice(ends) for line in lines)
        if rng.random() < 0.05 and data:
            at = rng.randint(0, len(data))
            data = data[:at] + b"\x1a" + data[at:]
        if rng.random() < 0.05:
            data += b"\x1a"
        if rng.random() < 0.05 and data.endswith(b"\r\n"):
            data = data[:-2]
        return data

    with open(os.path.join(out, "args.txt"), "w") as args:
        for i in range(1, n + 1):
            d = os.path.join(out, "D%04d" % i)
            kind = rng.random()
            name, cfg = "MY", "MY.CFG"
            if kind < 0.1:
                d = os.path.join(d, "SUB")
                arg = rng.choice(["SUB\\MY", "SUB\\MY.CFG", ".\\SUB\\MY"])
            elif kind < 0.13:
                arg = rng.choice(["UPGRADE.TMP", "upgrade.tmp", "Upgrade.Tmp"])
                name, cfg = "UPGRADE", "UPGRADE.TMP"
            elif kind < 0.18:
                arg = rng.choice(["LONGNAME12.CFG", "LONGNAME12", "LONGNAME.CFG.BAK"])
                name, cfg = "LONGNAME", "LONGNAME.CFG"
            else:
                arg = rng.choice(["MY", "MY", "MY", "my", "MY.CFG", "MY.CFGX", "MY.C", "MY.CFG.BAK"])
                cfg = "MY.C" if arg == "MY.C" else "MY.CFG"
            if rng.random() < 0.05:
                arg += rng.choice([" X", "  extra words", "\tY"])
            os.makedirs(d)
            r = rng.random()
            data = b"" if r < 0.01 else join(sectioned()) if r < 0.6 else join(legacy())
            files = {cfg: data}
            if rng.random() < 0.5:
                r = rng.random()
                if r < 0.7:
                    col = b"ColorConfiguration" + rng.choice([b"\r\n", b"\r\n", b"\x1a", b"\r"])
                elif r < 0.85:
                    col = rng.choice([b"colorconfiguration\r\n", b"ColorConfiguration \r\n", b""])
                else:
                    col = bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 20)))
                files[name + ".COL"] = col + bytes(rng.randint(0, 255) for _ in
                                                   range(rng.choice([0, 5, 62, 63, 64, 100])))
            if rng.random() < 0.5:
                files[name + ".KEY"] = join([text(40, True) for _ in range(rng.randint(0, 14))])
            if rng.random() < 0.03:
                files[name + ".OLD"] = b"old\r\n"
            if rng.random() < 0.03:
                files["UPGRADE.TMP"] = b"stale scratch\r\n" * 10
            for f, content in files.items():
                with open(os.path.join(d, f), "wb") as out_file:
                    out_file.write(content)
            args.write(arg + "\n")

def tree(top):
    found = {}
    for folder, _, names in os.walk(top):
        for f in names:
            rel = os.path.relpath(os.path.join(folder, f), top)
            found[rel.upper()] = rel
    return found

def read(path):
    with open(path, "rb") as f:
        return f.read()

def compare(w):
    bad = 0
    statuses = {}
    cut = 0
    ids = sorted(i for i in os.listdir(w + "/gen") if i.startswith("D"))
    for i in ids:
        lin, dos = w + "/lin/" + i, w + "/C/" + i
        want = read(lin + ".ST").strip().decode()
        got = bytes(c for c in read(w + "/C/R/" + i + ".ST") if 0x30 <= c <= 0x39).decode() \
            if os.path.exists(w + "/C/R/" + i + ".ST") else "none"
        statuses[want] = statuses.get(want, 0) + 1
        problems = []
        if want != got:
            problems.append("status %s, DOS %s" % (want, got))
        if read(lin + ".OUT").replace(b"/", b"\\") != read(w + "/C/R/" + i + ".OUT"):
            problems.append("standard output")
        a, b = tree(lin), tree(dos)
        if set(a) != set(b):
            problems.append("files %s, DOS %s" % (sorted(a.values()), sorted(b.values())))
        for u in sorted(set(a) & set(b)):
            x, y = read(lin + "/" + a[u]), read(dos + "/" + b[u])
            if x == y:
                continue
            if u.endswith("UPGRADE.TMP") and (x.startswith(y) or y.startswith(x)):
                cut += 1
                continue
            problems.append(a[u])
        if problems:
            bad += 1
            print("DIFF %s: %s" % (i, "; ".join(problems)))
    print("%d inputs, %d differ; statuses %s; %d scratch files cut at another length"
          % (len(ids), bad, dict(sorted(statuses.items())), cut))
    sys.exit(1 if bad else 0)

if sys.argv[1] == "gen":
    os.makedirs(sys.argv[4])
    gen(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
else:
    compare(sys.argv[2])
EOF
}

started=$EPOCHREALTIME
py gen "$n" "$seed" "$work/gen"
mapfile -t args <"$work/gen/args.txt"
drive=$work/C
mkdir -p "$drive/BIN" "$drive/R" "$work/lin"
cp "$com" "$drive/BIN/QM_UPGRD.COM"
dos_status_bat "$drive/ST.BAT"
{
  printf '@echo off\r\n'
  for ((i = 1; i <= n; i++)); do
    id=$(printf 'D%04d' "$i")
    cp -r "$work/gen/$id" "$drive/$id"
    cp -r "$work/gen/$id" "$work/lin/$id"
    printf 'cd \\%s\r\nQM_UPGRD %s>C:\\R\\%s.OUT\r\ncall C:\\ST.BAT C:\\R\\%s.ST\r\n' \
      "$id" "${args[$((i - 1))]}" "$id" "$id"
  done
  printf 'cd \\\r\n'
} >"$drive/RUN.BAT"

for ((i = 1; i <= n; i++)); do
  id=$(printf 'D%04d' "$i")
  status=0
  # shellcheck disable=SC2086  # the arguments are split as DOS splits them
  (cd "$work/lin/$id" && timeout 10 "$linux" ${args[$((i - 1))]} >"../$id.OUT") || status=$?
  echo "$status" >"$work/lin/$id.ST"
done

dosbox_conf "$drive" "$work/dosbox.conf"
dosbox_start "$work/dosbox.conf" 1200
dosbox_wait || echo "diff-dos: DOSBox ended with status $?" >&2
result=0
py cmp "$work" || result=$?
echo "diff-dos: seed $seed, in $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
exit "$result"
