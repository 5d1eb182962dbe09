#!/usr/bin/env bash
# Benchmarks the vertical cut (V) and the padding of records (P) of the real program, driven
# through key scripts as a user runs them, in pairs with the nearest GNU tool on the same file:
#
#   V sections (10,20) and (1,5), empty filling   beside  cut -b 10-20,1-5
#   P to 130 bytes with "."                        beside  awk, spaces instead of dots:
#                                  awk '{sub(/\r$/,""); printf "%-130s\r\n", $0}'
#   V one section 1 to 20 (a left cut), no pad     beside  cut -b 1-20
#
# The source is the generated CR LF text (bench/make_text_file_tool) with only its lines of 40
# to 120 bytes kept, up to SIZE: every line is long enough for the sections, so no run stops at
# a short line. The pairs, their alternating order and the table come from bench/pairs.sh;
# both tools write their output to a file on the source's file system, deleted (and the disk
# synced) after every run. The program's output is checked on the first pair against what awk
# makes of the source. Only the ratios of paired runs mean anything.
#
# Then single runs on a file of lines of 3 MiB each (LONG_SIZE), the first section far into
# the line (bytes 2000000 to 3000000), to show that the peak memory does not grow with the
# line; their outputs are checked for their size.
#
#   bench/records_cuts.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-records, kept
# between runs so the files are made once; delete it when done), SIZE (default 1G), LONG_SIZE
# (default 192M), ONLY (default "v p l long"), REPORT_ONLY=1 reports the last runs' times,
# AGAINST=OTHER_BUILD_DIR runs that build's program in place of the GNU tools (see
# bench/pairs.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
against=""
[[ -z ${AGAINST:-} ]] || against=$(cd "$AGAINST" && pwd)/feldor
for tool in "$feldor" "$maker" /usr/bin/time cut awk fold cmp ${against:+"$against"}; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
pairs=${PAIRS:-9}
bytes=$(numfmt --from=iec "${SIZE:-1G}")
long_bytes=$(numfmt --from=iec "${LONG_SIZE:-192M}")
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-records}
mkdir -p "$work"
cd "$work"
source "$here/pairs.sh"

# Lines of 40 to 120 bytes (CR LF after each), as many as fit in SIZE.
if [[ ! -f BIG.TXT || $(stat -c %s BIG.TXT) -gt $bytes ||
      $(stat -c %s BIG.TXT) -lt $(( bytes - 122 )) ]]; then
  "$maker" RAW.TMP "$(( bytes / 1024 * 13 / 10 ))K" 1
  LC_ALL=C awk -v max="$bytes" 'length($0) >= 41 && length($0) <= 121 {
      n = length($0) + 1; if (t + n > max) exit; t += n; print }' RAW.TMP > BIG.TMP
  rm -f RAW.TMP
  mv BIG.TMP BIG.TXT
fi
# Lines of 3 MiB: the same text without its line ends, folded (the last line ends in a CR).
if [[ ! -f LONG.TXT ]]; then
  # tr ends on the broken pipe once head has its bytes.
  (set +o pipefail; tr -d '\r\n' < BIG.TXT | head -c "$long_bytes") |
    fold -b -w 3145728 | sed 's/$/\r/' > LONG.TMP
  mv LONG.TMP LONG.TXT
fi

clean_outputs() {
  rm -f OUT.TXT GNU.TXT
  sync  # nothing of one run is still being written back during the next
}

# What the program must have written, made by awk from the source.
expected() {
  case $1 in
    v) LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s%s\r\n", substr($0, 10, 11), substr($0, 1, 5) }' \
         BIG.TXT ;;
    p) LC_ALL=C awk 'BEGIN { d = sprintf("%130s", ""); gsub(/ /, ".", d) }
                     { sub(/\r$/, ""); printf "%s%s\r\n", $0, substr(d, 1, 130 - length($0)) }' \
         BIG.TXT ;;
    l) LC_ALL=C awk '{ printf "%s\r\n", substr($0, 1, 20) }' BIG.TXT ;;
  esac
}
check() { expected "$1" | cmp -s - OUT.TXT; }

only=${ONLY:-v p l long}
want() { [[ -z ${REPORT_ONLY:-} && " $only " == *" $1 "* ]]; }

if want v; then
  check_after_first v check v
  pair v $'VBIG.TXT\n2\n10\n20\n1\n5\nOUT.TXT\n\n\n' sh -c 'cut -b 10-20,1-5 BIG.TXT > GNU.TXT'
fi
if want p; then
  check_after_first p check p
  pair p $'PBIG.TXT\n130\n.\nOUT.TXT\n' \
    sh -c "awk '{sub(/\\r\$/,\"\"); printf \"%-130s\\r\\n\", \$0}' BIG.TXT > GNU.TXT"
fi
if want l; then
  check_after_first l check l
  pair l $'VBIG.TXT\n1\n1\n20\nOUT.TXT\nn' sh -c 'cut -b 1-20 BIG.TXT > GNU.TXT'
fi

# The long lines: single runs, their outputs checked for their size.
long_report=()
if want long; then
  long_lines=$(grep -c '' LONG.TXT)
  long_names=(v p l)
  long_keys=("VLONG.TXT"$'\n2\n2000000\n3000000\n1\n5\nOUT.TXT\n\n\n'
             "PLONG.TXT"$'\n130\n.\nOUT.TXT\n'
             "VLONG.TXT"$'\n1\n1\n3000000\nOUT.TXT\nn')
  long_want=($(( long_lines * 1000008 )) $(( long_lines * 132 )) $(( long_lines * 3000002 )))
  for i in 0 1 2; do
    name=long-${long_names[$i]}
    printf '%s' "${long_keys[$i]}" > "keys/$name"
    rm -f "times/$name".*
    clean_outputs
    pair_run_feldor "$name"
    got=$(stat -c %s OUT.TXT)
    [[ $got -eq ${long_want[$i]} ]] ||
      { echo "$name: $got bytes written, ${long_want[$i]} expected" >&2; exit 1; }
    clean_outputs
    long_report+=("$(awk -v n="${long_names[$i]}" '{
        printf "| %s | %.2f | %.2f | %.2f | %.1f |\n", n, $1, $2, $3, $4 / 1024 }' \
        "times/$name.feldor")")
  done
fi

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $(stat -c %s BIG.TXT) bytes" \
     "($(wc -l < BIG.TXT) lines of 40 to 120 bytes)"
echo
pair_table_head
pair_report v BIG.TXT "V (10,20) (1,5)" "cut -b 10-20,1-5"
pair_report p BIG.TXT "P 130 \".\"" "awk printf %-130s"
pair_report l BIG.TXT "V (1,20) left cut" "cut -b 1-20"
if (( ${#long_report[@]} > 0 )); then
  echo
  echo "LONG.TXT $(stat -c %s LONG.TXT) bytes, lines of 3 MiB: V (2000000,3000000) (1,5)," \
       "P 130, V (1,3000000):"
  echo
  echo "| run | s | user s | sys s | peak MiB |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${long_report[@]}"
fi
