#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes N random option files for the differential test (scripts/diff-dos.sh).

    python3 scripts/lib/make-option-files.py N SEED DIR

DIR/Dnnnn/tree/ holds the files of input nnnn (from 0001), to be the current
folder of its run, DIR/args.txt the arguments of each input, one line each,
to be split at blanks as DOS splits them. The same N and SEED give the same
files.

The inputs: sectioned files (every section, in random orders, repeated,
missing, with a line too many or too few, odd values, lines over 79 and over
255 and up to 5000, up to 180 "[Formats]" entries, large "[Tools]" and
"[Environments]" sections), keyed and odd headers, legacy files of every
length with and without NAME.COL (random bytes, short files, wrong first
lines) and NAME.KEY, CR-only and LF-only line ends, Ctrl-Z inside, empty
files, an old NAME.OLD or upgrade.tmp left behind; names typed in another
case, with a folder (SUB\\MY), cut (LONGNAME12), the scratch name itself
(UPGRADE.TMP), and with further arguments.
"""
import os
import random
import sys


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
            d = os.path.join(out, "D%04d" % i, "tree")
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


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make-option-files.py N SEED DIR")
    os.makedirs(sys.argv[3])
    gen(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3])
