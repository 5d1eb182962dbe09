#!/usr/bin/env bash
# Benchmarks the text cutting operations N, L, S and W of the real program, driven through key
# scripts as a user runs them, in pairs with the nearest GNU tool on the same file:
#
#   N into 4 pieces               beside  split -n l/4, and beside cat FILE > OUT
#   L method S, 100000 lines      beside  split -l 100000
#   S 10000000 bytes              beside  split -C 10000000, and beside cat FILE > OUT
#   W on a phrase in ~1/10000 lines beside csplit -s -z -n 5 FILE '/phrase/' '{*}'
#   S 1000 bytes on 100 MiB       beside  split -C 1000        (about 100 000 files)
#   N into 4 pieces, --unix       beside  split -n l/4         (on a file of LF lines)
#   L method S, 100000, --unix    beside  split -l 100000      (on a file of LF lines)
#
# The pairs, their alternating order and the table come from bench/pairs.sh: both tools run
# one after the other on a warm page cache, the order alternating from pair to pair; the
# outputs go to the same file system as the source (the GNU tools' into gnu/) and are deleted
# (and the disk synced) after every run, outside the timing. The program's pieces are checked
# on the first pair: in number order they must add up to the source byte for byte. Writes are
# noisy, so only the ratios of the paired runs mean anything.
#
#   bench/cutting.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-cutting, kept
# between runs so the generated files are made once), SIZE (default 1G), SMALL_SIZE (100M),
# ONLY (some of: n n-cat l s s-cat w small unix-n unix-l), REPORT_ONLY=1 reports the last runs'
# times. AGAINST=OTHER_BUILD_DIR pairs each run with the same run of that build's program
# instead of the GNU tool (the GNU columns then hold the other build's figures): two builds
# compared run for run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
against=""
[[ -z ${AGAINST:-} ]] || against=$(cd "$AGAINST" && pwd)/feldor
for tool in "$feldor" "$maker" /usr/bin/time split csplit ${against:+"$against"}; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pairs=${PAIRS:-9}
size=${SIZE:-1G}
small_size=${SMALL_SIZE:-100M}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-cutting}
mkdir -p "$work/gnu"
cd "$work"
source "$here/pairs.sh"

[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $(numfmt --from=iec "$size") ]] ||
  "$maker" BIG.TXT "$size" 1
[[ -f MID.TXT && $(stat -c %s MID.TXT) -eq $(numfmt --from=iec "$small_size") ]] ||
  "$maker" MID.TXT "$small_size" 2
# The same kind of text with LF line ends, for the runs with --unix.
[[ -f UNIX.TXT && $(stat -c %s UNIX.TXT) -eq $(numfmt --from=iec "$size") ]] ||
  "$maker" --unix UNIX.TXT "$size" 1

# A phrase found in about one line of 10000: the candidate whose count comes nearest.
lines=$(wc -l < BIG.TXT)
phrase=""
best=-1
for candidate in " wyp" " vbg" " qjk" " xyz" " ETA" "zzz " "jqx"; do
  count=$(grep -c -F -- "$candidate" BIG.TXT || true)
  distance=$(( count * 10000 > lines ? count * 10000 - lines : lines - count * 10000 ))
  if (( best < 0 || distance < best )); then best=$distance; phrase=$candidate; matches=$count; fi
done

# Many thousands of pieces: find, not a glob, so that no argument list overflows.
clean_outputs() {
  find "$work" -maxdepth 1 \( -name '-BIG.*' -o -name '-MID.*' -o -name '-UNIX.*' \) -delete
  rm -rf -- "$work/gnu"
  mkdir -p "$work/gnu"
  sync  # nothing of one run is still being written back during the next
}

# The program's pieces, in number order, must add up to the source (its lines all end alike):
# the benchmark measures correct runs only. Checked on the first pair of each benchmark.
check_pieces() {
  local base=$1 source=$2 expect=$3
  local count
  count=$(find "$work" -maxdepth 1 -name "-$base.*" | wc -l)
  [[ $count -eq $expect || $expect -eq 0 ]] ||
    { echo "$base: $count pieces, expected $expect" >&2; exit 1; }
  seq 1 "$count" | sed "s|^|$work/-$base.|" | xargs -d '\n' cat -- | cmp -s - "$source" ||
    { echo "$base: the pieces do not add up to the source" >&2; exit 1; }
}

# bench NAME SOURCE KEYS EXPECTED_PIECES GNU_COMMAND...: the GNU command runs in gnu/.
bench() {
  local name=$1 source=$2 keys=$3 expect=$4
  shift 4
  check_after_first "$name" check_pieces "${source%.TXT}" "$source" "$expect"
  pair "$name" "$keys" sh -c 'cd gnu && exec "$@"' sh "$@"
}

# ONLY="n w" runs only those benchmarks; REPORT_ONLY=1 reports the times of the last runs.
only=${ONLY:-n n-cat l s s-cat w small unix-n unix-l}
run() { [[ -z ${REPORT_ONLY:-} && " $only " == *" $1 "* ]] && bench "$@" || true; }

run n BIG.TXT $'NBIG.TXT\n\n4\n' 4 split -n l/4 ../BIG.TXT
run n-cat BIG.TXT $'NBIG.TXT\n\n4\n' 4 sh -c 'cat ../BIG.TXT > OUT'
run l BIG.TXT $'LBIG.TXT\n\nS100000\n' 0 split -l 100000 ../BIG.TXT
run s BIG.TXT $'SBIG.TXT\n\n10000000\n' 0 split -C 10000000 ../BIG.TXT
run s-cat BIG.TXT $'SBIG.TXT\n\n10000000\n' 0 sh -c 'cat ../BIG.TXT > OUT'
run w BIG.TXT "WBIG.TXT"$'\n\n'"$phrase"$'\n\n' $((matches + 1)) \
  csplit -s -z -n 5 ../BIG.TXT "/$phrase/" '{*}'
run small MID.TXT $'SMID.TXT\n\n1000\n' 0 split -C 1000 ../MID.TXT
feldor_args=(--unix)
run unix-n UNIX.TXT $'NUNIX.TXT\n\n4\n' 4 split -n l/4 ../UNIX.TXT
run unix-l UNIX.TXT $'LUNIX.TXT\n\nS100000\n' 0 split -l 100000 ../UNIX.TXT
feldor_args=()

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($lines lines), MID.TXT $small_size,"
echo "UNIX.TXT $size ($(wc -l < UNIX.TXT) LF lines);${against:+ against $against;}"
echo "phrase \"$phrase\" in $matches lines; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
pair_table_head
pair_report n BIG.TXT "N into 4 pieces" "split -n l/4"
pair_report n-cat BIG.TXT "N into 4 pieces" "cat FILE > OUT"
pair_report l BIG.TXT "L method S, 100000 lines" "split -l 100000"
pair_report s BIG.TXT "S 10000000 bytes" "split -C 10000000"
pair_report s-cat BIG.TXT "S 10000000 bytes" "cat FILE > OUT"
pair_report w BIG.TXT "W \"$phrase\"" "csplit '/$phrase/' '{*}'"
pair_report small MID.TXT "S 1000 bytes (100 MiB)" "split -C 1000"
pair_report unix-n UNIX.TXT "N into 4 pieces, LF lines, --unix" "split -n l/4"
pair_report unix-l UNIX.TXT "L method S, 100000 lines, LF lines, --unix" "split -l 100000"
