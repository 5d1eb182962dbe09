#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/session_fuzz.cc from the scripted session cases.

Every case folder under tests/sessions (one that holds a keys file) gives two seeds, one in the
PC's line ends and one in Unix's: its starting files (in/) and its key script, in the input
form that fuzz/session_fuzz.cc describes, with no stock file and no fault. A case's colour pair
on its command line picks the nearest of the target's command lines.

    scripts/session-fuzz-seeds.py OUTDIR [SESSIONS_DIR]
"""
import os
import struct
import sys

MAX_FILES = 8
MAX_BYTES = 0xFFFF


def case_seed(case_dir, unix):
    args = []
    args_path = os.path.join(case_dir, "args")
    if os.path.exists(args_path):
        with open(args_path, encoding="utf-8") as f:
            args = [line.strip() for line in f if line.strip()]
    flags = 1 if unix or "--unix" in args else 0
    if any("," in a and not a.startswith("-") for a in args):
        flags |= 1 << 1  # a colour pair on the command line
    files = []
    in_dir = os.path.join(case_dir, "in")
    for root, _dirs, names in os.walk(in_dir):
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, in_dir).encode("utf-8", "surrogateescape")
            with open(path, "rb") as f:
                files.append((rel[:255], f.read()[:MAX_BYTES]))
    files = files[:MAX_FILES]
    with open(os.path.join(case_dir, "keys"), "rb") as f:
        keys = f.read()
    out = bytearray([flags, 0, 0, 0, 0, 0, len(files)])
    for name, data in files:
        out += bytes([len(name)]) + name + struct.pack("<H", len(data)) + data
    return bytes(out) + keys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    sessions = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "tests", "sessions")
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    for root, _dirs, names in sorted(os.walk(sessions)):
        if "keys" not in names:
            continue
        case = os.path.relpath(root, sessions).replace(os.sep, "_")
        for unix in (False, True):
            seed = case_seed(root, unix)
            name = case + ("-unix" if unix else "-pc")
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(seed)
            count += 1
    print(f"{count} seeds in {out_dir}")


if __name__ == "__main__":
    main()
