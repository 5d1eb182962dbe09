#!/usr/bin/env bash
# Benchmarks merge (main menu M) and search and replace (utilities S) of the real program,
# driven through key scripts as a user runs them, in pairs beside the GNU tools on the same
# generated CR LF file:
#
#   S&R "cat" by "dog", every occurrence           beside  sed 's/cat/dog/g' FILE > OUT
#   M, a 1 MiB insert at a marker near the middle  beside  cat SOURCE INSERT > OUT
#   S&R "cat" by "tiger" on TAGGED.TXT              beside  sed 's/cat/tiger/' FILE > OUT
#
# TAGGED.TXT is TAGGED_LINES (default 10 million) lines of 511 bytes ending in " cat", each of
# which "tiger" would make longer than the longest line allowed: every line is tagged, and each
# tag sounds a tone in the one snapshot at the end. The figure that matters there is the
# program's peak memory (under 16 MiB); the file is some 5 GB and is made once.
#
# BIG.TXT is made by make_text_file_tool (seed 1); MERGE.TXT is BIG.TXT with the line
# " FELDORMARK " put in at its middle byte (the marker cannot occur in the generated text, whose
# capitals are ETAOINSHRDLU); INSERT.TXT is 1 MiB of generated text (seed 2). The pairs, their
# alternating order and the table come from bench/pairs.sh; the outputs go next to the sources
# and are deleted (and the disk synced) after every run. After the first run of the program its
# output is checked: for S&R it must equal sed's byte for byte, for M it must be the source
# with the insert after the marker line (the line is kept). Only the ratios of paired runs mean
# anything.
#
#   bench/merge_replace.sh [BUILD_DIR]        (default: build)
#
# Environment: PAIRS (default 9), TAGGED_PAIRS (default 3), ONLY ("replace merge tagged", the
# default, or some of them), WORK
# (default ${TMPDIR:-/tmp}/feldor-bench-merge-replace; the generated files are kept there
# between runs, KEEP=0 deletes them at the end), SIZE (default 1G).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
for tool in "$feldor" "$maker" /usr/bin/time sed cat cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
pairs=${PAIRS:-9}
size=${SIZE:-1G}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-merge-replace}
mkdir -p "$work"
cd "$work"
source "$here/pairs.sh"

bytes=$(numfmt --from=iec "$size")
half=$((bytes / 2))
marker=$' FELDORMARK \r\n'
after_marker=$((half + ${#marker}))
[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $bytes ]] || "$maker" BIG.TXT "$size" 1
[[ -f INSERT.TXT ]] || "$maker" INSERT.TXT 1M 2
if [[ ! -f MERGE.TXT || $(stat -c %s MERGE.TXT) -ne $((bytes + ${#marker})) ]]; then
  { head -c "$half" BIG.TXT; printf '%s' "$marker"; tail -c +$((half + 1)) BIG.TXT; } > MERGE.TXT
fi

clean_outputs() {
  rm -f OUT.TXT GNU.TXT
  sync
}

tagged_lines=${TAGGED_LINES:-10000000}
only=${ONLY:-replace merge tagged}
want() { [[ " $only " == *" $1 "* ]]; }

# Enter opens the utilities menu; S, the file, the search text, no position, the replacement
# and the new name; the final screen then waits for a key.
if want replace; then
  check_after_first replace sh -c "sed 's/cat/dog/g' BIG.TXT | cmp -s - OUT.TXT"
  pair replace $'\nSBIG.TXT\ncat\n\ndog\nOUT.TXT\n' sh -c "sed 's/cat/dog/g' BIG.TXT > GNU.TXT"
fi
# M, the source, the marker, keep it, the insert and the new name.
if want merge; then
  check_after_first merge sh -c "{ head -c $after_marker MERGE.TXT; cat INSERT.TXT;
    tail -c +$((after_marker + 1)) MERGE.TXT; } | cmp -s - OUT.TXT"
  pair merge $'MMERGE.TXT\nFELDORMARK\ny\nINSERT.TXT\nOUT.TXT\n' \
    sh -c 'cat MERGE.TXT INSERT.TXT > GNU.TXT'
fi

if want tagged; then
  if [[ ! -f TAGGED.TXT || $(stat -c %s TAGGED.TXT) -ne $((tagged_lines * 513)) ]]; then
    (set +o pipefail; yes "$(printf '%507s' '' | tr ' ' x) cat"$'\r' | head -n "$tagged_lines") \
      > TAGGED.TXT
  fi
  check_after_first tagged sh -c "[ \$(wc -l < OUT.TXT) -eq $((2 * tagged_lines)) ]"
  all_pairs=$pairs
  pairs=${TAGGED_PAIRS:-3}
  pair tagged $'\nSTAGGED.TXT\ncat\n\ntiger\nOUT.TXT\n' \
    sh -c "sed 's/cat/tiger/' TAGGED.TXT > GNU.TXT"
  pairs=$all_pairs
fi

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($(wc -l < BIG.TXT) lines," \
  "$(grep -c cat BIG.TXT) with \"cat\"), INSERT.TXT 1 MiB; $tagged_lines tagged lines;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
pair_table_head
pair_report replace BIG.TXT 'S&R "cat" by "dog"' "sed 's/cat/dog/g'"
pair_report merge MERGE.TXT "M, 1 MiB insert at the middle" "cat SOURCE INSERT > OUT"
pair_report tagged TAGGED.TXT 'S&R "cat" by "tiger", every line tagged' "sed 's/cat/tiger/'"
if [[ ${KEEP:-1} == 0 ]]; then rm -rf -- "$work"; fi
