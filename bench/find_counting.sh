#!/usr/bin/env bash
# Benchmarks find a word (F) counting on its own (C at the first find, through the whole file),
# in pairs (bench/pairs.sh) with grep -n writing its lines to a file, on two CR LF files made
# from the generated text, each of SIZE:
#
#   CATS.TXT: "cat" starts every other line      F "cat"  beside  grep -n cat FILE > out
#   RARE.TXT: "wolf" starts one line in 900      F "wolf" beside  grep -n wolf FILE > out
#
# Before the pairs, one run of each is checked: its last screen must show grep's count and
# the number of grep's last line. Goals: at most 0.8 of grep for CATS.TXT, 0.4 for RARE.TXT.
#
#   bench/find_counting.sh                          1 GiB, 9 pairs
#   against=OTHER/feldor bench/find_counting.sh     this build beside another, run for run
#
# Environment: FELDOR (a program built before, with make_text_file_tool beside it), else BUILD_DIR
# (default build-bench, configured as Release and built when needed),
# SIZE (default 1G), PAIRS (default 9), SEED (default 1), WORK (default
# ${TMPDIR:-/tmp}/feldor-bench-find-counting), KEEP=1 keeps the files, JOBS (default 4).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
size=${SIZE:-1G}
pairs=${PAIRS:-9}
seed=${SEED:-1}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-find-counting}

if [[ -n ${FELDOR:-} ]]; then
  feldor=$(realpath "$FELDOR")
  generator=$(dirname "$feldor")/make_text_file_tool
else
  if [[ ! -x $build/feldor || ! -x $build/make_text_file_tool ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DFELDOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  ninja -C "$build" -j "${JOBS:-4}" feldor make_text_file_tool >/dev/null
  feldor=$build/feldor
  generator=$build/make_text_file_tool
fi

mkdir -p "$work"
cd "$work"
# shellcheck source=bench/pairs.sh
source "$root/bench/pairs.sh"
[[ ${KEEP:-} ]] || trap 'rm -f "$work/BIG.TXT" "$work/CATS.TXT" "$work/RARE.TXT" "$work/out"' EXIT
clean_outputs() { rm -f out; }

[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $(numfmt --from=iec "$size") ]] ||
  "$generator" BIG.TXT "$size" "$seed"
# The words replace the first bytes of a line, so the sizes stay; "wolf" is not in the text.
[[ -f CATS.TXT ]] || sed '1~2s/^[^\r]\{3\}/cat/' BIG.TXT >CATS.TXT
[[ -f RARE.TXT ]] || sed '1~900s/^[^\r]\{4\}/wolf/' BIG.TXT >RARE.TXT

check() {  # FILE WORD
  local count last
  count=$(grep -c "$2" "$1")
  last=$(grep -n "$2" "$1" | tail -n 1 | cut -d: -f1)
  printf '\nf%s\n%s\nc{Snap}\nq' "$1" "$2" >keys/check
  "$feldor" --keys keys/check --snaps times/check.snaps >/dev/null 2>&1 || [[ $? -eq 3 ]]
  local screen
  screen=$(awk '/^=== snap / { n++; next } n == 1' times/check.snaps)
  grep -q "has found the word $count times\." <<<"$screen" &&
    grep -q "^LINE # $last " <<<"$screen" && grep -q "END-OF-FILE" <<<"$screen" ||
    { echo "find $2 in $1: not $count finds ending at line $last" >&2; echo "$screen" >&2; exit 1; }
}
check CATS.TXT cat
check RARE.TXT wolf

pair cats $'\nfCATS.TXT\ncat\nc\nq' sh -c 'grep -n cat CATS.TXT > out'
pair rare $'\nfRARE.TXT\nwolf\nc\nq' sh -c 'grep -n wolf RARE.TXT > out'

echo "$(uname -srm), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $pairs pairs;"
echo "CATS.TXT $(grep -c cat CATS.TXT) of $(wc -l <CATS.TXT) lines hold \"cat\";" \
  "RARE.TXT $(grep -c wolf RARE.TXT) hold \"wolf\"; ${against:+against $against}"
pair_table_head
pair_report cats CATS.TXT 'F "cat" on every other line, C' 'grep -n cat > out'
pair_report rare RARE.TXT 'F "wolf" on 1 line in 900, C' 'grep -n wolf > out'
