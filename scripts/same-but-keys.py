#!/usr/bin/env python3
"""Lists the session case folders that differ only in their key scripts.

Two folders of tests/sessions fall in one set when every file but their key scripts (keys and
keys.NAME) is the same, name for name: in/ and out/ byte for byte, and the check files
(screen, status, tones, cursor, colours, args, unix) line for line, leaving out their "#"
comments and blank lines, which say nothing to the runner. Such a set can be one folder with a keys.NAME for each.
Prints one set a line, the folders as GROUP/CASE; prints nothing when there is none.
"""
import hashlib
import os
import sys


def fingerprint(folder):
    digest = hashlib.sha256()
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if rel == "keys" or rel.startswith("keys."):
                continue
            digest.update(rel.encode() + b"\0")
            with open(path, "rb") as f:
                data = f.read()
            if os.sep not in rel:  # a check file of the folder itself
                data = b"\n".join(line.rstrip(b"\r") for line in data.split(b"\n")
                                   if line.rstrip(b"\r") and not line.startswith(b"#"))
            digest.update(data)
            digest.update(b"\0")
        for name in dirs:
            digest.update(os.path.relpath(os.path.join(root, name), folder).encode() + b"/\0")
    return digest.hexdigest()


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sessions")
    sets = {}
    for group in sorted(os.listdir(root)):
        group_dir = os.path.join(root, group)
        if not os.path.isdir(group_dir):
            continue
        for case in sorted(os.listdir(group_dir)):
            folder = os.path.join(group_dir, case)
            if os.path.isdir(folder):
                sets.setdefault(fingerprint(folder), []).append(group + "/" + case)
    for folders in sorted(v for v in sets.values() if len(v) > 1):
        print(" ".join(folders))


if __name__ == "__main__":
    main()
