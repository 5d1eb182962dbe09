#!/usr/bin/env bash
# Builds FELDOR (installing the build packages it lacks) and starts it on this terminal, in the
# directory run.sh was started from. Any arguments go to the program, e.g. ./run.sh 14,1 for
# yellow on blue. A build that works says nothing; one that fails shows the build's messages
# and ends with status 1. BUILD_DIR picks the build directory (default build; a relative name
# is taken inside the source tree); CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of
# compile jobs (else as many as the machine has cores).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
build_dir=${BUILD_DIR:-build}
case "$build_dir" in
  /*) ;;
  *) build_dir=$source_dir/$build_dir ;;
esac

"$source_dir/scripts/install-deps.sh" build </dev/null

log=$(mktemp "${TMPDIR:-/tmp}/feldor-build.XXXXXX")
trap 'rm -f "$log"' EXIT
# Runs one step of the build with its output kept aside; when the step fails, shows what it said
# (the compiler's and CMake's own messages, without the build's progress lines) and stops.
step() {
  if ! "$@" </dev/null >"$log" 2>&1; then
    grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
    echo "run.sh: the build failed; the messages above say why" >&2
    exit 1
  fi
}
step cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFELDOR_TESTS=OFF
step cmake --build "$build_dir" --target feldor \
  ${CMAKE_BUILD_PARALLEL_LEVEL:+--parallel "$CMAKE_BUILD_PARALLEL_LEVEL"}
rm -f "$log"
trap - EXIT
exec "$build_dir/feldor" "$@"
