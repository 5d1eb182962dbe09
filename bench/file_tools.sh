#!/usr/bin/env bash
# Benchmarks the file tools of the utilities menu, driven through key scripts as a user runs
# them, in pairs with the nearest GNU tool on the same generated CR LF text file:
#
#   L line statistics, compare length 80, N at the first long line   beside  wc -L
#   A append BIG.TXT and SECOND.TXT into a new file                  beside  cat A B > C
#   E extract from PROSE.TXT, which holds no listings                beside  wc -l
#   E extract from LIST.TXT, BIG.TXT's lines numbered as listings    beside  cat LIST.TXT > OUT
#   E extract from BASIC.TXT, listings of 5000 lines between text     beside  cat BASIC.TXT > OUT
#   E extract from RUNS.TXT, one numbered line in every 8              beside  split -d -a 7 -l 8
#   L line statistics as above                                        beside  wc -l
#   P print BIG.TXT with margin 10 to FELDOR_PRINTER=/dev/null       beside  sed 's/^/ x9/' > /dev/null
#
# PROSE.TXT is BIG.TXT with an "x" in front of every line, so that no line begins with a number.
# LIST.TXT makes each line of BIG.TXT a program line: line n begins with ((n - 1) mod 6500 + 1)
# * 10 and " REM ", so that runs of rising numbers from 10 to 65000 follow one another (about
# 2000 listings); the first line of each run after the first is not above the line before it,
# so it ends the run before and is dropped. BASIC.TXT (SIZE) is program listings of 5000 lines
# numbered 10 to 50000 ("10 PRINT ...", "20 GOTO ...", the rest of a line of a text of seed 3
# made by make_text_file_tool), each after a paragraph of three lines that begin with "x":
# about 3,300 listings. RUNS.TXT (RUNS_SIZE, default 100M) is that text with every eighth line
# numbered 10 and the others beginning with "x": every numbered line is a listing of its own.
#
# The pairs, their alternating order and the table come from bench/pairs.sh; the outputs go to
# the same file system as the sources and are deleted (and the disk synced) after every run.
# Only the ratios of paired runs mean anything.
#
#   bench/file_tools.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-file-tools, kept
# between runs), SIZE (default 1G), SECOND_SIZE (100M), RUNS_SIZE (100M), ONLY (e.g. "stats";
# all: stats stats-wc-l append extract listings basic runs print), REPORT_ONLY=1 reports the
# last runs' times, AGAINST=OTHER_BUILD_DIR runs that build's program in place of the GNU
# tools (see bench/pairs.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
against=""
[[ -z ${AGAINST:-} ]] || against=$(cd "$AGAINST" && pwd)/feldor
for tool in "$feldor" "$maker" /usr/bin/time wc cat split ${against:+"$against"}; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
pairs=${PAIRS:-9}
size=${SIZE:-1G}
second_size=${SECOND_SIZE:-100M}
runs_size=${RUNS_SIZE:-100M}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-file-tools}
mkdir -p "$work"
cd "$work"
source "$here/pairs.sh"

[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $(numfmt --from=iec "$size") ]] ||
  "$maker" BIG.TXT "$size" 1
[[ -f SECOND.TXT && $(stat -c %s SECOND.TXT) -eq $(numfmt --from=iec "$second_size") ]] ||
  "$maker" SECOND.TXT "$second_size" 2

[[ -f PROSE.TXT && PROSE.TXT -nt BIG.TXT ]] || sed 's/^/x/' BIG.TXT > PROSE.TXT
[[ -f LIST.TXT && LIST.TXT -nt BIG.TXT ]] ||
  awk '{ printf "%d REM %s\n", ((NR - 1) % 6500 + 1) * 10, $0 }' BIG.TXT > LIST.TXT

# The listings of 5000 lines, and the one-line runs, cut to their sizes at a line end.
listing_text() {  # SIZE SEED: text to number, some 30% more than SIZE
  "$maker" RAW.TMP "$(( $(numfmt --from=iec "$1") / 1024 * 13 / 10 ))K" "$2"
}
if [[ ! -f BASIC.TXT ]]; then
  listing_text "$size" 3
  LC_ALL=C awk -v max="$(numfmt --from=iec "$size")" '{ sub(/\r$/, ""); m = NR % 5003
      if (m < 3) line = "x" $0
      else { k = m - 2; line = (k * 10) " " (k % 2 ? "PRINT" : "GOTO") " " substr($0, 1, 57) }
      if (t + length(line) + 2 > max) exit; t += length(line) + 2; printf "%s\r\n", line }' \
    RAW.TMP > BASIC.TMP
  rm -f RAW.TMP
  mv BASIC.TMP BASIC.TXT
fi
if [[ ! -f RUNS.TXT ]]; then
  listing_text "$runs_size" 4
  LC_ALL=C awk -v max="$(numfmt --from=iec "$runs_size")" '{ sub(/\r$/, "")
      line = (NR % 8 == 1 ? "10 PRINT " : "x") $0
      if (t + length(line) + 2 > max) exit; t += length(line) + 2; printf "%s\r\n", line }' \
    RAW.TMP > RUNS.TMP
  rm -f RAW.TMP
  mv RUNS.TMP RUNS.TXT
fi

clean_outputs() {
  rm -f JOINED.TXT GNU.TXT
  # Thousands of listings: find, not a glob, so that no argument list overflows.
  find . -maxdepth 1 \( -name 'PROSE.[0-9]*' -o -name 'LIST.[0-9]*' -o -name 'BASIC.[0-9]*' \
    -o -name 'RUNS.[0-9]*' \) -delete
  rm -rf gnu
  mkdir gnu
  sync
}

only=${ONLY:-stats stats-wc-l append extract listings basic runs print}
want() { [[ -z ${REPORT_ONLY:-} && " $only " == *" $1 "* ]]; }

# Enter opens the utilities menu; L, the file, the default compare length, N at the first stop,
# and a key to leave the report.
if want stats; then
  pair stats $'\nlBIG.TXT\n\nn\n' wc -L BIG.TXT
fi
if want stats-wc-l; then
  pair stats-wc-l $'\nlBIG.TXT\n\nn\n' wc -l BIG.TXT
fi
if want append; then
  check_after_first append sh -c 'cat BIG.TXT SECOND.TXT | cmp -s - JOINED.TXT'
  pair append $'\naBIG.TXT\nSECOND.TXT\nJOINED.TXT\n' sh -c 'cat BIG.TXT SECOND.TXT > GNU.TXT'
fi

if want extract; then
  check_after_first extract sh -c '[ -z "$(find . -maxdepth 1 -name "PROSE.[0-9]*")" ]'
  pair extract $'\nePROSE.TXT\n\n' wc -l PROSE.TXT
fi
if want listings; then
  check_after_first listings bash -c 'find . -maxdepth 1 -name "LIST.[0-9]*" | sort -t. -k3 -n |
    xargs cat | cmp -s - <(awk "NR == 1 || NR % 6500 != 1" LIST.TXT)'
  pair listings $'\neLIST.TXT\n\n' sh -c 'cat LIST.TXT > GNU.TXT'
fi
# The outputs in number order hold every numbered line of the source, and no other.
listings_check() {  # BASE
  find . -maxdepth 1 -name "$1.[0-9]*" | sort -t. -k3 -n | xargs cat |
    cmp -s - <(LC_ALL=C grep -v '^x' "$1.TXT")
}
if want basic; then
  check_after_first basic listings_check BASIC
  pair basic $'\neBASIC.TXT\n\n' sh -c 'cat BASIC.TXT > GNU.TXT'
fi
if want runs; then
  check_after_first runs listings_check RUNS
  pair runs $'\neRUNS.TXT\n\n' sh -c 'cd gnu && split -d -a 7 -l 8 ../RUNS.TXT'
fi
if want print; then
  export FELDOR_PRINTER=/dev/null
  pair print $'\npBIG.TXT\n10\n' sh -c "sed 's/^/         /' BIG.TXT > /dev/null"
  unset FELDOR_PRINTER
fi

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($(wc -l < BIG.TXT) lines), SECOND.TXT $second_size,"
echo "BASIC.TXT $(LC_ALL=C grep -c '^x' BASIC.TXT) paragraph lines, RUNS.TXT $(LC_ALL=C grep -c -v '^x' RUNS.TXT) numbered lines;${against:+ against $against;}"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
pair_table_head
pair_report stats BIG.TXT "L statistics, compare 80, N at the first stop" "wc -L"
pair_report stats-wc-l BIG.TXT "L statistics, compare 80, N at the first stop" "wc -l"
pair_report append BIG.TXT "A into a new file (BIG + SECOND)" "cat A B > C"
pair_report extract PROSE.TXT "E on a file without listings" "wc -l"
pair_report listings LIST.TXT "E on a file of listings (about 2000)" "cat FILE > OUT"
pair_report basic BASIC.TXT "E on 5000-line listings between text" "cat FILE > OUT"
pair_report runs RUNS.TXT "E on one-line runs (RUNS_SIZE)" "split -d -a 7 -l 8"
pair_report print BIG.TXT "P margin 10 to /dev/null" "sed 's/^/ x9/' > /dev/null"
