#!/usr/bin/env python3
"""Measures how many one-line faults the test suite catches in a folder's code.

    scripts/mutate.py [--seed N] [--limit N] [--jobs N] [--build DIR] FOLDER...

FOLDER is a source folder such as src/records (more than one may be given). Each mutant is one
line of one non-test .cc file changed in one way: a comparison moved across its boundary
(< and <=, > and >=), a comparison turned round (== and !=), && and || swapped, +1 and -1
swapped, a bound one higher (a whole number compared against), a rounding turned into a truncation or a floor into a
ceiling, a check dropped (an `if (...) return/continue/break/Fail...;` line taken out). Lines in an
#else branch (the fallbacks for other machines) are left out: they are not built here.

The mutants are made in a copy of the tree under the build folder (default build-mutate/), so
the worktree itself is never touched; the copy is rebuilt with its own CMake build for each
mutant and the whole suite runs with ctest --stop-on-failure. A mutant that does not compile
is not counted (the copy builds without -Werror, so that a warning alone does not hide a
mutant). The mutated file is put back after every mutant and on any exit (an error,
Ctrl-C, a signal), so no mutant is ever left behind. The choice of mutants is fixed by the
seed, so a figure can be measured again; the list ends with caught / tried.
"""

import argparse
import atexit
import os
import random
import re
import shutil
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, pattern, replacement): each match on a line is a mutant of its own.
OPERATORS = [
    ("< to <=", re.compile(r"(?<=\s)<(?=\s)"), "<="),
    ("<= to <", re.compile(r"<=(?!>)"), "<"),
    ("> to >=", re.compile(r"(?<=\s)>(?=\s)"), ">="),
    (">= to >", re.compile(r">="), ">"),
    ("== to !=", re.compile(r"=="), "!="),
    ("!= to ==", re.compile(r"!="), "=="),
    ("&& to ||", re.compile(r"(?<=\s)&&(?=\s)"), "||"),
    ("|| to &&", re.compile(r"(?<=\s)\|\|(?=\s)"), "&&"),
    ("+ 1 to - 1", re.compile(r"\+ 1\b"), "- 1"),
    ("- 1 to + 1", re.compile(r"(?<=\s)- 1\b"), "+ 1"),
    ("++ to --", re.compile(r"\+\+(?=[a-z_])"), "--"),
    ("round to truncate", re.compile(r"\bRoundHalfEven\("), "static_cast<std::int64_t>("),
    ("floor to ceil", re.compile(r"std::floor\("), "std::ceil("),
    # A bound one higher: a whole number that a comparison is made against.
    ("bound + 1", re.compile(r"(?:(?<=[^<>][<>] )|(?<=[<>=!]= ))(\d{1,6})(?![\w.'\"])"), None),
]

# A check that can be dropped whole: a one-line if that leaves early or fails.
DROPPABLE = re.compile(r"^\s*if \(.*\) (return\b|continue;|break;|Fail\w*\().*;\s*$")

SKIP_LINE = re.compile(r"^\s*(//|#|\*|/\*)|static_assert|constexpr std::string_view")


def candidates(path):
    """Every mutant of one file: (path, line index, name, new line)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    # The #else branches are the fallbacks for other machines: not built here, so not mutated.
    branches = []  # one flag per open #if: true while in its #else part
    for i, line in enumerate(lines):
        directive = line.strip()
        if directive.startswith("#if"):
            branches.append(False)
        elif directive.startswith(("#else", "#elif")) and branches:
            branches[-1] = True
        elif directive.startswith("#endif") and branches:
            branches.pop()
        if any(branches) or SKIP_LINE.search(line):
            continue
        code = line.split("//")[0]
        # Text in quotes is what the program shows: changing it tests the screens, not the logic.
        masked = re.sub(r'"(?:[^"\\]|\\.)*"', lambda m: "\0" * len(m.group(0)), code)
        for name, pattern, replacement in OPERATORS:
            for m in pattern.finditer(masked):
                if replacement is None:
                    new = str(int(m.group(1)) + 1)
                else:
                    new = replacement
                found.append((path, i, name, line[: m.start()] + new + line[m.end():]))
        if DROPPABLE.match(masked):
            found.append((path, i, "check dropped", "// dropped: " + line.strip()))
    return found


def source_files(folders):
    files = []
    for folder in folders:
        base = os.path.join(ROOT, folder)
        if not os.path.isdir(base):
            sys.exit(f"mutate: no folder {folder}")
        for name in sorted(os.listdir(base)):
            if name.endswith(".cc") and not name.endswith("_test.cc"):
                files.append(os.path.join(folder, name))
    return files


def copy_tree(tree):
    """A copy of the sources the build needs, refreshed from the worktree. A file is written
    only when its bytes differ, and then with a new time, so that the build remakes what an
    earlier mutant (or an older copy) left built and keeps the rest."""
    def refresh(source, target):
        with open(source, "rb") as f:
            data = f.read()
        if os.path.exists(target):
            with open(target, "rb") as f:
                if f.read() == data:
                    return
        with open(target, "wb") as f:
            f.write(data)
        shutil.copymode(source, target)

    for entry in os.listdir(ROOT):
        if entry.startswith(("build", ".git")):
            continue
        source = os.path.join(ROOT, entry)
        if os.path.isdir(source):
            for folder, _dirs, names in os.walk(source):
                target_folder = os.path.join(tree, os.path.relpath(folder, ROOT))
                os.makedirs(target_folder, exist_ok=True)
                for name in names:
                    refresh(os.path.join(folder, name), os.path.join(target_folder, name))
        else:
            os.makedirs(tree, exist_ok=True)
            refresh(source, os.path.join(tree, entry))


RUNNING = []  # the build or test run under way, stopped with its children on any exit


def run(command, cwd, timeout):
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    RUNNING.append(child)
    try:
        return child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        stop(child)
        return -1
    finally:
        RUNNING.remove(child)


def stop(child):
    """Ends a child and everything it started (its own process group)."""
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    child.wait()


def main():
    parser = argparse.ArgumentParser(description="One-line mutants of a folder's code.")
    parser.add_argument("folders", nargs="+", help="source folders, e.g. src/records")
    parser.add_argument("--seed", type=int, default=1, help="chooses the mutants (default 1)")
    parser.add_argument("--limit", type=int, default=40, help="most mutants to try (default 40)")
    parser.add_argument("--jobs", type=int, default=4, help="build and test jobs (default 4)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-mutate"),
                        help="folder for the tree copy and its build (default build-mutate)")
    parser.add_argument("--timeout", type=int, default=300,
                        help="seconds per test run; a mutant that loops is caught by it")
    parser.add_argument("--list", action="store_true", help="only list the chosen mutants")
    args = parser.parse_args()

    files = source_files(args.folders)
    pool = []
    for rel in files:
        pool.extend(candidates(os.path.join(ROOT, rel)))
    chosen = random.Random(args.seed).sample(pool, min(args.limit, len(pool)))
    chosen.sort(key=lambda c: (c[0], c[1], c[2]))

    def label(c):
        return f"{os.path.relpath(c[0], ROOT)}:{c[1] + 1}: {c[2]}"

    if args.list:
        for c in chosen:
            print(label(c))
            print("    " + c[3].strip())
        print(f"{len(chosen)} of {len(pool)} mutants")
        return 0

    tree = os.path.join(os.path.abspath(args.build), "tree")
    build = os.path.join(os.path.abspath(args.build), "build")
    copy_tree(tree)

    original = {}

    def restore():
        for child in list(RUNNING):
            stop(child)
        for path, text in original.items():
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        original.clear()

    atexit.register(restore)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda s, _f: sys.exit(128 + s))

    if run(["cmake", "-S", tree, "-B", build, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DFELDOR_WERROR=OFF"], tree, 600) != 0:
        sys.exit("mutate: cmake failed")
    if run(["cmake", "--build", build, "-j", str(args.jobs)], tree, 3600) != 0:
        sys.exit("mutate: the unchanged tree does not build")
    ctest = ["ctest", "--test-dir", build, "-j", str(args.jobs), "--stop-on-failure",
             "--timeout", "60"]
    if run(ctest, tree, args.timeout) != 0:
        sys.exit("mutate: the unchanged tree fails its tests")

    caught = survived = broken = 0
    survivors = []
    for c in chosen:
        path = os.path.join(tree, os.path.relpath(c[0], ROOT))
        with open(path, encoding="utf-8") as f:
            text = f.read()
        original[path] = text
        lines = text.split("\n")
        lines[c[1]] = c[3]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        try:
            if run(["cmake", "--build", build, "-j", str(args.jobs)], tree, 1800) != 0:
                verdict = "does not compile"
                broken += 1
            elif run(ctest, tree, args.timeout) != 0:
                verdict = "caught"
                caught += 1
            else:
                verdict = "SURVIVED"
                survived += 1
                survivors.append(c)
        finally:
            restore()
        print(f"{verdict:17} {label(c)}", flush=True)
        print(f"                  {c[3].strip()}", flush=True)

    # Leave the copy's build as the unchanged tree would build it.
    run(["cmake", "--build", build, "-j", str(args.jobs)], tree, 3600)
    tried = caught + survived
    share = 100.0 * caught / tried if tried else 0.0
    print(f"caught {caught} / {tried} ({share:.0f} %), {broken} did not compile, "
          f"seed {args.seed}, {len(chosen)} of {len(pool)} mutants, {' '.join(args.folders)}")
    for c in survivors:
        print(f"survivor: {label(c)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
