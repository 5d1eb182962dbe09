#!/usr/bin/env bash
# Builds FELDOR (installing the build packages it lacks) and starts it on this terminal.
# Any arguments go to the program, e.g. ./run.sh 14,1 for yellow on blue.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFELDOR_TESTS=OFF >/dev/null
cmake --build build --target feldor >/dev/null
exec build/feldor "$@"
