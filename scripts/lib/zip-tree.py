#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a ZIP file of a folder's tree that two builds give alike, byte for
byte: the entries in byte order of their names (each folder before what it
holds), every entry dated the given time (seconds since 1970, as UTC), made
by "MS-DOS" with only the folder attribute, no extra fields, and the files
deflated at the highest level.

    python3 scripts/lib/zip-tree.py [--unix] OUT.zip FOLDER SOURCE_DATE_EPOCH [NAME...]

With NAMEs, only those entries of FOLDER (files or folders, with all they
hold) go in; without, all of it. With --unix, the entries are made by "Unix"
instead, files of mode 644 and folders of mode 755, whatever the build
host's modes: unzip on a Unix system, a web host's, then gives files others
can read, where a DOS entry unpacks readable by its owner alone.
"""
import os
import sys
import time
import zipfile


def entries(folder, names):
    found = []
    for name in names or sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            found.append(name + "/")
            for top, dirs, files in os.walk(path):
                dirs.sort()
                rel = os.path.relpath(top, folder).replace(os.sep, "/")
                found += [f"{rel}/{d}/" for d in dirs]
                found += [f"{rel}/{f}" for f in files]
        else:
            found.append(name)
    return sorted(set(found), key=lambda n: n.encode())


def main():
    args = sys.argv[1:]
    unix = args[:1] == ["--unix"]
    if unix:
        args = args[1:]
    if len(args) < 3:
        sys.exit(__doc__.strip())
    out, folder, epoch = args[0], args[1], int(args[2])
    # ZIP times are DOS times, from 1980 on, to the even second.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for name in entries(folder, args[3:]):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3 if unix else 0
            # The folder attribute, and with --unix the mode above it.
            if name.endswith("/"):
                info.external_attr = 0x10 | (0o040755 << 16 if unix else 0)
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16 if unix else 0
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(folder, name), "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
