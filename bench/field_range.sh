#!/usr/bin/env bash
# Benchmarks the field-change split (utilities key W) and the data range filter (utilities key
# D) of the real program, driven through key scripts as a user runs them, in pairs with awk on
# the same generated file:
#
#   W on bytes 1-3, a new file whenever they change (about 500 times)
#       beside  awk '{k=substr($0,1,3); if (k!=p) {close(f); n++; f="DATA." n; p=k} print > f}'
#   D in text mode, bytes 5-7 from 100 to 199 (about one line in ten)
#       beside  awk 'substr($0,5,3)>="100" && substr($0,5,3)<="199"'
#
# The source is a CR LF file of SIZE bytes (made once with awk, kept in WORK while KEEP is
# set): lines of 40 to 120 bytes that start with a three-digit key, the same for runs of about
# SIZE / 500 / 80 lines, a space and a three-digit number from 000 to 999. The pairs, their
# alternating order and the table come from bench/pairs.sh; the outputs go to the same file
# system as the source and are deleted (and the disk synced) after every run. After the first
# run of the program its files must equal awk's byte for byte. Only the ratios of paired runs
# mean anything.
#
#   bench/field_range.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-field-range),
# SIZE (default 1G), ONLY ("w d" by default), KEEP=1 keeps the generated file afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
feldor=$build/feldor
for tool in "$feldor" /usr/bin/time awk cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
pairs=${PAIRS:-9}
size=${SIZE:-1G}
bytes=$(numfmt --from=iec "$size")
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-field-range}
mkdir -p "$work"
cd "$work"
source "$here/pairs.sh"
[[ ${KEEP:-} ]] || trap 'rm -rf "$work/SRC.TXT" "$work/check"' EXIT

if [[ ! -f SRC.TXT || $(stat -c %s SRC.TXT) -lt $bytes ]]; then
  awk -v target="$bytes" 'BEGIN {
    srand(1)
    text = "the quick brown fox jumps over the lazy dog while five boxing wizards jump "
    text = text text text
    run_lines = int(target / 500 / 80)
    key = 100; left = run_lines; total = 0
    while (total < target) {
      if (left-- == 0) { key = key % 899 + 101; left = run_lines }
      line = sprintf("%03d %03d %s", key, int(rand() * 1000),
                     substr(text, 1 + int(rand() * 60), 32 + int(rand() * 81)))
      print line "\r"
      total += length(line) + 2
    }
  }' > SRC.TXT
fi
lines=$(wc -l < SRC.TXT)

split_program='{k=substr($0,1,3); if (k!=p) {close(f); n++; f="DATA." n; p=k} print > f}'
range_program='substr($0,5,3)>="100" && substr($0,5,3)<="199"'

clean_outputs() {
  find "$work" -maxdepth 1 \( -name 'DATA.*' -o -name 'OUT.TXT' -o -name 'AWK.TXT' \) -delete
  sync  # nothing of one run is still being written back during the next
}

# The program's files, as they stand after its first run, against awk's made in check/.
check_split() {
  rm -rf check && mkdir check
  (cd check && awk "$split_program" ../SRC.TXT)
  local count
  count=$(find check -name 'DATA.*' | wc -l)
  (( count > 1 && count <= 999 )) || { echo "w: awk made $count files" >&2; return 1; }
  [[ $(find . -maxdepth 1 -name 'DATA.*' | wc -l) -eq $count ]] ||
    { echo "w: the program made another number of files than awk's $count" >&2; return 1; }
  for ((k = 1; k <= count; k++)); do
    cmp -s "DATA.$k" "check/DATA.$k" || { echo "w: DATA.$k differs" >&2; return 1; }
  done
  rm -rf check
  echo "w: $count files, the same as awk's" >&2
}
check_range() {
  awk "$range_program" SRC.TXT | cmp -s - OUT.TXT || { echo "d: OUT.TXT differs" >&2; return 1; }
  echo "d: $(wc -l < OUT.TXT) lines kept, the same as awk's" >&2
}

only=${ONLY:-w d}
want() { [[ " $only " == *" $1 "* ]]; }

# Enter opens the utilities menu; the operation's answers follow.
if want w; then
  check_after_first w check_split
  pair w $'\nwSRC.TXT\nDATA\n1\n3\n' awk "$split_program" SRC.TXT
fi
if want d; then
  check_after_first d check_range
  pair d $'\ndSRC.TXT\n100\n199\n5\nnOUT.TXT\n' sh -c "awk '$range_program' SRC.TXT > AWK.TXT"
fi

echo "$(uname -srm), $(nproc) cores; awk is $(awk -W version 2>&1 | head -n 1 || true);"
echo "$pairs pairs; SRC.TXT $size ($lines lines)"
echo
pair_table_head
pair_report w SRC.TXT "W bytes 1-3" "awk, a new DATA.n when substr(\$0,1,3) changes"
pair_report d SRC.TXT "D text, bytes 5-7, 100 to 199" "awk substr(\$0,5,3) from \"100\" to \"199\""
