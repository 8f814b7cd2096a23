#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the examples of the user's texts and compares what they do with what
the texts and the expected files say.

The examples are read from the texts as they stand: every fenced block of
README.md and every .EX/.EE block of man/qm_upgrd.1.in (which is also the
Windows MANUAL.txt and the DOS QM_UPGRD.TXT). Each block carries a marker on
the line just before it, invisible to the reader:

  README.md            <!-- example: FIELD=VALUE ... -->   or   <!-- example: skip WHY -->
  man/qm_upgrd.1.in    .\\" example: FIELD=VALUE ...        or   .\\" example: skip WHY

(in the page the marker stands right before .EX). A block with no marker
fails the test, so that a new example is either tried or says why not.
The fields:

  id=NAME        the block's name; its expected files are in expected/NAME/
  hosts=H[,H]    where it runs: linux, windows (under wine), dos (under DOSBox)
  in=DEST:SRC,.. the files laid out in the empty folder before the block: DEST
                 a path with "/" (C:/... is the root of drive C:, on Windows
                 and DOS), SRC a file of samples/ or a path in the sources.
                 Without it, every file of samples/ at the top of the folder
  after=NAME     start from the folder the block NAME left on this host
  command=LINE   the block is the output of LINE, not commands

A block whose lines begin with a prompt ("$ " on Linux, "C:\\> " on Windows
and DOS) is a transcript: the prompted lines are run in turn in one shell
(one batch file on Windows and DOS, where a FOR line takes %%F for %F, as
the texts say), and every other line is what the terminal shows, compared
with what it showed (line ends aside). Any other block on Linux is a list of
commands, each line run on its own in a fresh folder (a "#" starts the
prose); on Windows and DOS it is a batch file, run as one.

expected/NAME/ holds, byte for byte: `files`, every file the folder holds
after the block, one per line as "NAME<TAB>SOURCE" (SOURCE the file of the
sources it must equal, or "*" for any bytes); `stdout` and `stderr` (none:
nothing written; stderr is not compared on DOS) and `status`, for a block
that is not a transcript. For a list of commands each line N has its own
folder expected/NAME/N/ with these files. A file `stdout.is` names a file
of the sources that standard output must equal instead.

  examples.py --host linux|windows|dos --binary PROGRAM --source ROOT [--keep]

Every run is bounded: 20 s (60 s under wine, 60 s for one start of DOSBox),
files of at most 64 MiB, 1 MiB of output. Exit status 0 when every example
of the host holds, 1 when one does not, 77 when the host's tools are missing.
"""
import argparse
import os
import pty
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import fcntl
import struct
from dataclasses import dataclass, field
from pathlib import Path

FILE_BYTES = 64 << 20
OUTPUT_BYTES = 1 << 20
PROMPTS = {"linux": "$ ", "windows": "C:\\> ", "dos": "C:\\> "}


@dataclass
class Block:
    text: str  # the file it is in, relative to the sources
    line: int  # the line of its first text line
    lines: list  # its lines, as the reader reads them
    skip: str = ""
    fields: dict = field(default_factory=dict)

    @property
    def where(self):
        return f"{self.text}:{self.line}"

    @property
    def id(self):
        return self.fields.get("id", "")

    @property
    def hosts(self):
        return self.fields.get("hosts", "").split(",")

    def is_transcript(self, host):
        return any(line.startswith(PROMPTS[host]) for line in self.lines)


class Fault(Exception):
    pass


def parse_marker(text, where):
    """The marker's fields, or the reason of a skip."""
    body = text.strip()
    if body.startswith("skip"):
        why = body[len("skip"):].strip()
        if not why:
            raise Fault(f"{where}: a skipped example must say why")
        return why, {}
    fields = {}
    for word in shlex.split(body):
        key, eq, value = word.partition("=")
        if not eq or key not in ("id", "hosts", "in", "after", "command"):
            raise Fault(f"{where}: unknown marker field {word!r}")
        fields[key] = value
    if "id" not in fields or "hosts" not in fields:
        raise Fault(f"{where}: the marker needs id= and hosts=")
    for host in fields["hosts"].split(","):
        if host not in PROMPTS:
            raise Fault(f"{where}: unknown host {host!r}")
    return "", fields


def readme_blocks(root):
    lines = (root / "README.md").read_text().split("\n")
    blocks = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("```"):
            i += 1
            continue
        start = i
        j = i + 1
        while j < len(lines) and not lines[j].startswith("```"):
            j += 1
        where = f"README.md:{start + 1}"
        marker = lines[start - 1].strip() if start > 0 else ""
        if not (marker.startswith("<!-- example:") and marker.endswith("-->")):
            raise Fault(f"{where}: a block with no <!-- example: ... --> marker before it")
        skip, fields = parse_marker(marker[len("<!-- example:"):-len("-->")], where)
        blocks.append(Block("README.md", start + 2, lines[start + 1:j], skip, fields))
        i = j + 1
    return blocks


ROFF_ESCAPES = [("\\fB", ""), ("\\fP", ""), ("\\fI", ""), ("\\fR", ""), ("\\(rs", "\\"),
                ("\\-", "-"), ("\\(dq", '"'), ("\\&", ""), ("\\e", "\\")]


def unroff(line):
    for escape, plain in ROFF_ESCAPES:
        line = line.replace(escape, plain)
    if "\\" in line.replace("\\\\", "") and "\\f" in line:
        raise Fault(f"an escape the test does not read: {line!r}")
    return line


def man_blocks(root):
    lines = (root / "man/qm_upgrd.1.in").read_text().split("\n")
    blocks = []
    for i, line in enumerate(lines):
        if line != ".EX":
            continue
        j = lines.index(".EE", i)
        where = f"man/qm_upgrd.1.in:{i + 1}"
        marker = lines[i - 1]
        if not marker.startswith('.\\" example:'):
            raise Fault(f'{where}: an .EX with no .\\" example: ... marker before it')
        skip, fields = parse_marker(marker[len('.\\" example:'):], where)
        body = [unroff(text) for text in lines[i + 1:j]]
        blocks.append(Block("man/qm_upgrd.1.in", i + 2, body, skip, fields))
    return blocks


def rendered(root, host):
    """The page as the user of `host` reads it, as cmake/doc-file.cmake makes it."""
    done = subprocess.run(["groff", "-Tascii", "-P-cbou", "-mandoc", "-ww",
                           f"-dqm-host={host}", str(root / "man/qm_upgrd.1.in")],
                          capture_output=True, timeout=60, check=True)
    return [line.strip() for line in done.stdout.decode("ascii").split("\n")]


def check_rendered(root, blocks):
    """Each example of the page is shown, line for line, in its host's text."""
    problems = []
    if not shutil.which("groff"):
        print("note: no groff, the rendered manuals are not read")
        return problems
    pages = {host: rendered(root, host) for host in PROMPTS}
    for block in blocks:
        hosts = block.hosts if not block.skip else [
            h for h in PROMPTS if block.lines and block.lines[0].strip() in pages[h]]
        for host in hosts:
            page, want = pages[host], [line.strip() for line in block.lines]
            found = any(page[k:k + len(want)] == want for k in range(len(page)))
            if not found:
                problems.append(f"{block.where}: not shown as it reads in the {host} manual")
    return problems


# --- running ---------------------------------------------------------------

def limit_child():
    os.setsid()
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_BYTES, FILE_BYTES))
    resource.setrlimit(resource.RLIMIT_CPU, (10, 10))


def bounded(argv, cwd, env, seconds, terminal=False):
    """Runs argv; returns (status, stdout, stderr). On a terminal (a pty of 80
    columns, as a user's) both outputs are one."""
    if terminal:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                 preexec_fn=limit_child, close_fds=True)
        os.close(slave)
        fds = {master: b""}
    else:
        child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=limit_child)
        fds = {child.stdout.fileno(): b"", child.stderr.fileno(): b""}
    deadline = time.monotonic() + seconds
    why = ""
    open_fds = set(fds)
    while open_fds:
        left = deadline - time.monotonic()
        if left <= 0:
            why = f"killed after {seconds} s"
            break
        ready, _, _ = select.select(list(open_fds), [], [], left)
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the pty's end once the child is gone
                chunk = b""
            if not chunk:
                open_fds.discard(fd)
            fds[fd] += chunk
            if len(fds[fd]) > OUTPUT_BYTES:
                why = f"killed after {OUTPUT_BYTES} bytes of output"
                open_fds.clear()
    if why:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        status = child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        status = child.wait()
    if terminal:
        os.close(master)
    if why:
        raise Fault(f"{argv!r}: {why}")
    outputs = list(fds.values())
    return status, outputs[0], outputs[1] if len(outputs) > 1 else b""


class Runner:
    def __init__(self, args):
        self.root = Path(args.source).resolve()
        self.host = args.host
        self.binary = Path(args.binary).resolve()
        self.work = Path(tempfile.mkdtemp(prefix="qm_docs."))
        self.keep = args.keep
        self.folders = {}  # block id -> the folder it left
        self.made = []  # folders made outside the work folder (C:\ under wine)
        self.bin = self.work / "bin"
        self.bin.mkdir()
        name = {"linux": "qm_upgrd", "windows": "qm_upgrd.exe", "dos": "QM_UPGRD.COM"}[self.host]
        shutil.copy(self.binary, self.bin / name)
        self.env = {"PATH": f"{self.bin}:/usr/bin:/bin", "LC_ALL": "C", "TERM": "dumb",
                    "HOME": str(self.work)}
        for key in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            if key in os.environ:
                self.env[key] = os.environ[key]

    def drive_c(self):
        prefix = os.environ.get("WINEPREFIX") or str(Path.home() / ".wine")
        return Path(prefix) / "drive_c"

    def place(self, folder, dest):
        """Where the name DEST of a marker lies on the Linux side."""
        if dest.startswith("C:/"):
            if self.host == "linux":
                raise Fault(f"{dest}: no drive C: on Linux")
            if self.host == "windows":
                top = dest[3:].split("/")[0]
                path = self.drive_c() / top
                if path not in self.made:
                    if path.exists():
                        raise Fault(f"{path} is there already; the test makes it and removes it")
                    self.made.append(path)
                return self.drive_c() / dest[3:]
            return folder / dest[3:]
        return folder / dest

    def lay_out(self, block, folder):
        folder.mkdir(parents=True)
        files = block.fields.get("in")
        # DEST:SRC, where a DEST may begin with a drive ("C:/") and no SRC
        # holds a colon.
        pairs = ([pair.rsplit(":", 1) for pair in files.split(",")] if files else
                 [[p.name, p.name] for p in sorted((self.root / "samples").iterdir())])
        for dest, src in pairs:
            source = self.root / ("samples/" + src if "/" not in src else src)
            target = self.place(folder, dest)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(source, target)

    def listing(self, folder):
        """Every file the block's folder holds, and on Windows every file
        below the folders it made on drive C:, by the names of a marker."""
        names = {}
        for path in sorted(folder.rglob("*")):
            if path.is_file() or path.is_symlink():
                names[path.relative_to(folder).as_posix()] = path
        for top in self.made:
            for path in sorted(top.rglob("*")):
                if path.is_file() or path.is_symlink():
                    names["C:/" + path.relative_to(self.drive_c()).as_posix()] = path
        return names

    def check_files(self, expected, folder, what):
        problems = []
        manifest = expected / "files"
        if not manifest.is_file():
            return [f"{what}: no {manifest.relative_to(self.root)}"]
        want = {}
        for line in manifest.read_text().splitlines():
            name, _, source = line.partition("\t")
            if self.host == "dos" and name.startswith("C:/"):
                name = name[3:]
            want[name] = source
        have = self.listing(folder)
        for name in sorted(set(want) | set(have)):
            if name not in have:
                problems.append(f"{what}: {name} is missing")
            elif name not in want:
                problems.append(f"{what}: {name} is left, and should not be")
            elif want[name] != "*":
                if have[name].read_bytes() != (self.root / want[name]).read_bytes():
                    problems.append(f"{what}: {name} is not {want[name]}")
        return problems

    def check_outputs(self, expected, what, status, out, err):
        problems = []
        if (expected / "stdout.is").is_file():
            want_out = (self.root / (expected / "stdout.is").read_text().strip()).read_bytes()
        else:
            want_out = (expected / "stdout").read_bytes() if (expected / "stdout").is_file() else b""
        if out != want_out:
            problems.append(f"{what}: standard output is {out!r}, not {want_out!r}")
        if self.host != "dos":
            want_err = (expected / "stderr").read_bytes() if (expected / "stderr").is_file() else b""
            if self.host == "windows":
                want_err = want_err.replace(b"\n", b"\r\n")
            if err != want_err:
                problems.append(f"{what}: standard error is {err!r}, not {want_err!r}")
        if (expected / "status").is_file():
            want_status = int((expected / "status").read_text())
            if status != want_status:
                problems.append(f"{what}: exit status {status}, not {want_status}")
        else:
            problems.append(f"{what}: no {expected.relative_to(self.root)}/status")
        return problems

    def folder_for(self, block):
        after = block.fields.get("after")
        if after:
            if after not in self.folders:
                raise Fault(f"{block.where}: after={after} names no block run before it")
            return self.folders[after], False
        return self.work / block.id, True

    # Each host's way of running a list of command lines in a folder, as one
    # shell session (transcript) or one batch file; returns (status, out, err).
    def session(self, commands, folder, terminal):
        if self.host == "linux":
            script = self.work / "session.sh"
            script.write_text("\n".join(commands) + "\n")
            return bounded(["bash", "--norc", "--noprofile", str(script)], folder, self.env, 20,
                           terminal)
        batch = ["@echo off"] + [batch_line(line) for line in commands]
        if self.host == "windows":
            script = self.work / "SESSION.BAT"
            script.write_bytes(("\r\n".join(
                [batch[0], f"set PATH={wine_path(self.bin)};%PATH%"] + batch[1:]) + "\r\n").encode())
            return bounded(["wine", "cmd", "/c", wine_path(script)], folder, self.env, 60)
        return self.dosbox(folder, batch)

    def run_block(self, block):
        folder, fresh = self.folder_for(block)
        expected = self.root / "tests/docs/expected" / block.id
        what = f"{block.where} ({block.id}, {self.host})"
        if block.is_transcript(self.host):
            return self.run_transcript(block, folder, fresh, expected, what)
        if "command" in block.fields:
            if fresh:
                self.lay_out(block, folder)
            shown = b"".join(line.encode() + b"\n" for line in block.lines)
            return self.finish(self.session([block.fields["command"]], folder, False), folder,
                               expected, what, shown=shown)
        if self.host == "linux":
            problems = []
            for n, line in enumerate(block.lines, 1):
                one = self.work / f"{block.id}.{n}"
                self.lay_out(block, one)
                status, out, err = bounded(["bash", "--norc", "--noprofile", "-c", line], one,
                                           self.env, 20)
                problems += self.check_outputs(expected / str(n), f"{what} line {n}", status, out,
                                               err)
                problems += self.check_files(expected / str(n), one, f"{what} line {n}")
            return problems
        if fresh:
            self.lay_out(block, folder)
        self.folders[block.id] = folder
        return self.finish(self.session(block.lines, folder, False), folder, expected, what)

    def run_transcript(self, block, folder, fresh, expected, what):
        prompt = PROMPTS[self.host]
        commands, shown = [], []
        for line in block.lines:
            if line.startswith(prompt):
                commands.append(line[len(prompt):])
            else:
                shown.append(line)
        if fresh:
            self.lay_out(block, folder)
        self.folders[block.id] = folder
        shown = b"".join(line.encode() + b"\n" for line in shown)
        result = self.session(commands, folder, self.host == "linux")
        return self.finish(result, folder, expected, what + " transcript", shown=shown)

    def finish(self, result, folder, expected, what, shown=None):
        status, out, err = result
        if shown is None:
            problems = self.check_outputs(expected, what, status, out, err)
        else:
            problems = []
            # What the terminal shows: its line ends aside, tabs as blanks to
            # the next stop of 8 (ls aligns its columns with tabs).
            seen = b"".join(line.expandtabs(8) + b"\n" for line in
                            (out + err).replace(b"\r", b"").split(b"\n")[:-1])
            if not (out + err).endswith(b"\n"):
                seen += (out + err).replace(b"\r", b"").split(b"\n")[-1]
            if seen != shown:
                problems.append(f"{what}: the terminal shows {seen!r}, the text {shown!r}")
            if (expected / "status").is_file():
                want = int((expected / "status").read_text())
                if status != want:
                    problems.append(f"{what}: exit status {status}, not {want}")
        return problems + self.check_files(expected, folder, what)

    def dosbox(self, folder, batch):
        """The batch lines in one start of DOSBox, headless: drive C: is the
        block's folder, drive D: holds the program (D:\\BIN, on the PATH), the
        batch file and its output, and the exit status of its last command."""
        drive = self.work / "D"
        shutil.rmtree(drive, ignore_errors=True)
        drive.mkdir()
        shutil.copytree(self.bin, drive / "BIN")
        dos_lines(drive / "BLOCK.BAT", batch + ["call D:\\ST.BAT D:\\STATUS.TXT"])
        dos_lines(drive / "RUN.BAT", ["@echo off", "c:", "cd \\",
                                      "command /c D:\\BLOCK.BAT >D:\\OUT.TXT", "d:"])
        # As scripts/lib/dosbox.sh writes them: the first "if errorlevel N" that
        # holds, from 255 down, names the status.
        st = ["@echo off"] + [f"if errorlevel {n} goto s{n}" for n in range(255, 0, -1)]
        st += ["echo 0>%1", "goto end"]
        for n in range(255, 0, -1):
            st += [f":s{n}", f"echo {n}>%1", "goto end"]
        dos_lines(drive / "ST.BAT", st + [":end"])
        conf = self.work / "dosbox.conf"
        conf.write_text("\n".join([
            "[dosbox]", "memsize=16", "[cpu]", "core=dynamic", "cycles=fixed 10000000",
            "[mixer]", "nosound=true", "[speaker]", "pcspeaker=false", "[autoexec]",
            f'mount c "{folder}"', f'mount d "{drive}"', "c:", "set PATH=D:\\BIN;Z:\\",
            "call D:\\RUN.BAT", "exit", ""]))
        env = dict(self.env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        bounded(["dosbox", "-conf", str(conf)], self.work, env, 60)
        if not (drive / "STATUS.TXT").is_file():
            raise Fault("the batch file did not finish under DOSBox")
        status = int((drive / "STATUS.TXT").read_text().strip())
        return status, (drive / "OUT.TXT").read_bytes(), b""

    def remove_made(self):
        for path in self.made:
            shutil.rmtree(path, ignore_errors=True)
        self.made = []

    def cleanup(self):
        self.remove_made()
        if self.keep:
            print(f"kept {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def batch_line(line):
    """A command typed at the prompt as a batch file holds it."""
    if line.upper().startswith("FOR %"):
        return line.replace("%", "%%")
    return line


def dos_lines(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode())


def wine_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", choices=sorted(PROMPTS), required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    root = Path(args.source).resolve()
    tool = {"linux": "bash", "windows": "wine", "dos": "dosbox"}[args.host]
    if not shutil.which(tool):
        print(f"{tool} is not installed: the {args.host} examples are not run")
        return 77
    if not Path(args.binary).is_file():
        print(f"no program {args.binary}: the {args.host} examples are not run")
        return 77
    try:
        blocks = readme_blocks(root) + man_blocks(root)
    except Fault as fault:
        print(f"FAIL {fault}")
        return 1
    problems = []
    ids = [b.id for b in blocks if not b.skip]
    for twice in sorted({i for i in ids if ids.count(i) > 1}):
        problems.append(f"two blocks are named {twice}")
    if args.host == "linux":
        problems += check_rendered(root, [b for b in blocks if b.text.startswith("man/")])
    runner = Runner(args)
    ran = 0
    try:
        for block in blocks:
            if block.skip:
                if args.host == "linux":
                    print(f"skip {block.where}: {block.skip}")
                continue
            if args.host not in block.hosts:
                continue
            try:
                found = runner.run_block(block)
            except Fault as fault:
                found = [f"{block.where}: {fault}"]
            runner.remove_made()
            ran += 1
            problems += found
            print(f"{'FAIL' if found else 'ok  '} {block.where} {block.id}")
    finally:
        runner.cleanup()
    for problem in problems:
        print(f"FAIL {problem}")
    print(f"{ran} examples of {args.host} run, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
