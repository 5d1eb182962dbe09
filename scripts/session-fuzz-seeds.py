#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/session_fuzz.cc from the scripted session cases.

Every key script of every case folder under tests/sessions (keys and keys.NAME) gives two
seeds, one in the PC's line ends and one in Unix's: the case's starting files (in/, with LF ends
for the Unix seed of plain CR LF text, as the session runner plays it) and the key script, in
the input form that fuzz/session_fuzz.cc describes, with no stock file and no fault. A case's colour pair
on its command line picks the nearest of the target's command lines, and its clock the same
clock where the target has it.

With --stock, each case whose keys type the name of its first file gives more seeds: the same
keys with that name changed to one of the target's stock files (a line longer than the text
reader's buffer, NULs and code 26, mixed line ends, bytes above 127), every stock file on the
disk, so that every place starts on those files too.

    scripts/session-fuzz-seeds.py [--stock] OUTDIR [SESSIONS_DIR]
"""
import os
import struct
import sys

MAX_FILES = 8
MAX_BYTES = 0xFFFF
# The clocks the target can start at, in the order of its flag bits.
CLOCKS = ["2024-05-06 09:05:09", "1989-12-31 23:59:59", "2023-12-31 23:59:58",
          "1990-01-01 21:05:09"]


# Stock files of the target that the --stock seeds open, and the mask of all its stock files.
STOCK_NAMES = [b"LONG.TXT", b"NUL.TXT", b"MIXED.TXT", b"HIGH.TXT"]
ALL_STOCK = 0xFFFF


def plain_crlf(data):
    """True for text the session runner plays in both modes: CR LF ends only, no NUL or 26."""
    if b"\0" in data or b"\x1a" in data:
        return False
    bare = data.replace(b"\r\n", b"")
    return b"\r" not in bare and b"\n" not in bare


def case_seed(case_dir, keys_name, unix, stock_name=None):
    args = []
    args_path = os.path.join(case_dir, "args")
    if os.path.exists(args_path):
        with open(args_path, encoding="utf-8") as f:
            args = [line.strip() for line in f if line.strip()]
    flags = 1 if unix or "--unix" in args else 0
    if any("," in a and not a.startswith("-") for a in args):
        flags |= 1 << 1  # a colour pair on the command line
    if "--clock" in args and args.index("--clock") + 1 < len(args):
        clock = args[args.index("--clock") + 1]
        if clock in CLOCKS:
            flags |= CLOCKS.index(clock) << 4
    files = []
    in_dir = os.path.join(case_dir, "in")
    for root, _dirs, names in os.walk(in_dir):
        for name in sorted(names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, in_dir).encode("utf-8", "surrogateescape")
            with open(path, "rb") as f:
                files.append((rel[:255], f.read()[:MAX_BYTES]))
    files = files[:MAX_FILES]
    # The Unix run of a case of plain CR LF text gets its files with LF ends, as the runner's.
    if unix and "--unix" not in args and all(plain_crlf(data) for _, data in files):
        files = [(name, data.replace(b"\r\n", b"\n")) for name, data in files]
    with open(os.path.join(case_dir, keys_name), "rb") as f:
        keys = f.read()
    stock = 0
    if stock_name is not None:
        if not files or files[0][0] not in keys:
            return None
        keys = keys.replace(files[0][0], stock_name)
        stock = ALL_STOCK
    out = bytearray([flags, 0, 0, 0, stock & 0xFF, stock >> 8, len(files)])
    for name, data in files:
        out += bytes([len(name)]) + name + struct.pack("<H", len(data)) + data
    return bytes(out) + keys


def main():
    args = sys.argv[1:]
    with_stock = "--stock" in args
    args = [a for a in args if a != "--stock"]
    if not args:
        sys.exit(__doc__)
    out_dir = args[0]
    here = os.path.dirname(os.path.abspath(__file__))
    sessions = args[1] if len(args) > 1 else os.path.join(here, "..", "tests", "sessions")
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    for root, _dirs, names in sorted(os.walk(sessions)):
        scripts = sorted(n for n in names if n == "keys" or n.startswith("keys."))
        if not scripts:
            continue
        case = os.path.relpath(root, sessions).replace(os.sep, "_")
        for keys_name, unix in [(k, u) for k in scripts for u in (False, True)]:
            for stock_name in [None] + (STOCK_NAMES if with_stock else []):
                seed = case_seed(root, keys_name, unix, stock_name)
                if seed is None:
                    continue
                name = case + keys_name[len("keys"):] + ("-unix" if unix else "-pc")
                if stock_name is not None:
                    name += "-" + stock_name.decode().split(".")[0].lower()
                with open(os.path.join(out_dir, name), "wb") as f:
                    f.write(seed)
                count += 1
    print(f"{count} seeds in {out_dir}")


if __name__ == "__main__":
    main()
