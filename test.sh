#!/usr/bin/env bash
# Builds FELDOR with its tests (installing the packages it lacks) and runs the whole suite.
# FELDOR_WERROR=ON turns warnings into errors; FELDOR_SANITIZE=ON builds under ASan/UBSan;
# BUILD_DIR picks the build directory. CMAKE_BUILD_PARALLEL_LEVEL is the number of compile jobs
# and CTEST_PARALLEL_LEVEL the number of tests run at once; either unset, the machine's cores.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
build=${BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFELDOR_WERROR="${FELDOR_WERROR:-OFF}" -DFELDOR_SANITIZE="${FELDOR_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" ${CMAKE_BUILD_PARALLEL_LEVEL:+--parallel "$CMAKE_BUILD_PARALLEL_LEVEL"}
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
