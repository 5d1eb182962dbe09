#!/usr/bin/env bash
# Fails when a tracked C++ source (.h, .cc) is not as clang-format makes it with .clang-format.
# The check is enforced once the tree has been formatted in one commit of its own, which also
# adds the file .clang-format-enforced; until then it says so and passes. --force checks anyway
# (to see what a reformat would change). Other clang-format versions may format differently:
# the style is stated for clang-format 14, as Debian 12 ships it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -e .clang-format-enforced ] && [ "${1:-}" != --force ]; then
  echo "format check skipped: the sources are not formatted yet (no .clang-format-enforced)"
  exit 0
fi
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format check: clang-format is not installed (scripts/install-deps.sh ci)" >&2
  exit 1
fi
mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cc')
echo "format check: ${#files[@]} files, $(clang-format --version)"
clang-format --dry-run -Werror "${files[@]}"
echo "format check: every file is formatted"
