#!/usr/bin/env bash
# Benchmarks the vertical cut (V) and the padding of records (P) of the real program, driven
# through key scripts as a user runs them, in pairs with the nearest GNU tool on the same file:
#
#   V sections (10,20) and (1,5), empty filling   beside  cut -b 10-20,1-5
#   P to 130 bytes with "."                        beside  awk '{sub(/\r$/,""); printf "%-130s\r\n", $0}'
#   V one section 1 to 20 (a left cut), no pad     beside  cut -b 1-20
#
# The source is the generated CR LF text (bench/make_text_file_tool) with only its lines of 40
# to 120 bytes kept, up to 1 GiB: every line is long enough for the sections, so no run stops
# at a short line. Each pair runs both tools one after the other on a warm page cache, the
# order alternating from pair to pair; the outputs go to the source's file system and are
# deleted (and the disk synced) after every run, outside the timing. The program's output is
# checked on the first pair against what awk makes of the source. Only the ratios of paired
# runs mean anything: the table gives the median of the per-pair ratios of elapsed times,
# the program's median user and system CPU per GiB of source and its largest peak resident
# memory (/usr/bin/time -v).
#
# Then the same three runs on a file of lines of 3 MiB each (LONG_SIZE, default 192M), with
# the first section far into the line (bytes 2000000 to 3000000), to show that the peak
# memory does not grow with the line.
#
#   bench/records_cuts.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-records, kept
# between runs so the files are made once; delete it when done), SIZE (default 1G),
# LONG_SIZE (default 192M), ONLY (default "v p l long").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
for tool in "$feldor" "$maker" /usr/bin/time cut awk fold cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pairs=${PAIRS:-9}
size=${SIZE:-1G}
bytes=$(numfmt --from=iec "$size")
long_size=${LONG_SIZE:-192M}
long_bytes=$(numfmt --from=iec "$long_size")
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-records}
mkdir -p "$work/gnu" "$work/keys" "$work/times"
cd "$work"

# Lines of 40 to 120 bytes (CR LF after each), as many as fit in SIZE.
if [[ ! -f BIG.TXT || $(stat -c %s BIG.TXT) -gt $bytes ||
      $(stat -c %s BIG.TXT) -lt $(( bytes - 122 )) ]]; then
  "$maker" RAW.TMP "$(( bytes / 1024 * 13 / 10 ))K" 1
  LC_ALL=C awk -v max="$bytes" 'length($0) >= 41 && length($0) <= 121 {
      n = length($0) + 1; if (t + n > max) exit; t += n; print }' RAW.TMP > BIG.TMP
  rm -f RAW.TMP
  mv BIG.TMP BIG.TXT
fi
# Lines of 3 MiB: the same text without its line ends, folded.
if [[ ! -f LONG.TXT ]]; then
  # tr ends on the broken pipe once head has its bytes.
  (set +o pipefail; tr -d '\r\n' < BIG.TXT | head -c "$long_bytes") |
    fold -b -w 3145728 | sed 's/$/\r/' > LONG.TMP
  mv LONG.TMP LONG.TXT
fi
lines=$(wc -l < BIG.TXT)

clean() {
  rm -f -- "$work/OUT.TXT" "$work/gnu/out"
  sync  # nothing of one run is still being written back during the next
}

# times NAME.KIND: elapsed, user, system seconds and peak KiB of the last run, appended.
record() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "times/$1.last" >> "times/$1.$2"
}

# run_feldor NAME KEYS: one run of the program in $work.
run_feldor() {
  printf '%s' "$2" > "keys/$1"
  /usr/bin/time -v -o "times/$1.last" "$feldor" --keys "keys/$1" --snaps /dev/null \
    > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the main menu waits for the next key
  record "$1" feldor
}

# run_gnu NAME COMMAND...: one run of the GNU tool, its output to gnu/out.
run_gnu() {
  local name=$1
  shift
  /usr/bin/time -v -o "times/$name.last" "$@" > gnu/out
  record "$name" gnu
}

# What the program must have written, made by awk from the source.
expected() {
  case $1 in
    v) LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s%s\r\n", substr($0, 10, 11), substr($0, 1, 5) }' BIG.TXT ;;
    p) LC_ALL=C awk 'BEGIN { d = sprintf("%130s", ""); gsub(/ /, ".", d) }
                     { sub(/\r$/, ""); printf "%s%s\r\n", $0, substr(d, 1, 130 - length($0)) }' BIG.TXT ;;
    l) LC_ALL=C awk '{ printf "%s\r\n", substr($0, 1, 20) }' BIG.TXT ;;
  esac
}

# bench NAME KEYS GNU_COMMAND...
bench() {
  local name=$1 keys=$2
  shift 2
  rm -f "times/$name".*
  for ((pair = 1; pair <= pairs; pair++)); do
    clean
    if (( pair % 2 == 1 )); then
      run_feldor "$name" "$keys"
      if (( pair == 1 )); then
        expected "$name" | cmp -s - OUT.TXT ||
          { echo "$name: the output differs from the expected one" >&2; exit 1; }
      fi
      clean
      run_gnu "$name" "$@"
    else
      run_gnu "$name" "$@"
      clean
      run_feldor "$name" "$keys"
    fi
  done
  clean
}

gib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { print b / 1073741824 }'; }

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  local name=$1 label=$2 gnu_label=$3
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  local size_gib ratio feldor_s gnu_s user_per_gib sys_per_gib rss_mib
  size_gib=$(gib BIG.TXT)
  ratio=$(paste -d' ' "times/$name.feldor" "times/$name.gnu" |
          awk '{ print ($5 > 0 ? $1 / $5 : 0) }' | median)
  feldor_s=$(awk '{ print $1 }' "times/$name.feldor" | median)
  gnu_s=$(awk '{ print $1 }' "times/$name.gnu" | median)
  user_per_gib=$(awk -v g="$size_gib" '{ print $2 / g }' "times/$name.feldor" | median)
  sys_per_gib=$(awk -v g="$size_gib" '{ print $3 / g }' "times/$name.feldor" | median)
  rss_mib=$(awk '{ if ($4 > m) m = $4 } END { printf "%.1f", m / 1024 }' "times/$name.feldor")
  printf '| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %s |\n' "$label" "$gnu_label" \
    "$feldor_s" "$gnu_s" "$ratio" "$user_per_gib" "$sys_per_gib" "$rss_mib"
}

only=${ONLY:-v p l long}
run() { [[ -z ${REPORT_ONLY:-} && " $only " == *" $1 "* ]] && bench "$@" || true; }

v_keys=$'VBIG.TXT\n2\n10\n20\n1\n5\nOUT.TXT\n\n\n'
p_keys=$'PBIG.TXT\n130\n.\nOUT.TXT\n'
l_keys=$'VBIG.TXT\n1\n1\n20\nOUT.TXT\nn'
run v "$v_keys" cut -b 10-20,1-5 BIG.TXT
run p "$p_keys" awk '{sub(/\r$/,""); printf "%-130s\r\n", $0}' BIG.TXT
run l "$l_keys" cut -b 1-20 BIG.TXT

# The long lines: peak memory and time of single runs, the outputs checked for their size.
long_report=()
if [[ -z ${REPORT_ONLY:-} && " $only " == *" long "* ]]; then
  long_lines=$(grep -c '' LONG.TXT)  # the last line ends in a CR alone
  long_names=(v p l)
  long_keys=("VLONG.TXT"$'\n2\n2000000\n3000000\n1\n5\nOUT.TXT\n\n\n'
             "PLONG.TXT"$'\n130\n.\nOUT.TXT\n'
             "VLONG.TXT"$'\n1\n1\n3000000\nOUT.TXT\nn')
  long_want=($(( long_lines * 1000008 )) $(( long_lines * 132 )) $(( long_lines * 3000002 )))
  for i in 0 1 2; do
    name=${long_names[$i]}
    rm -f "times/long-$name".*
    clean
    run_feldor "long-$name" "${long_keys[$i]}"
    got=$(stat -c %s OUT.TXT)
    [[ $got -eq ${long_want[$i]} ]] ||
      { echo "long $name: $got bytes written, ${long_want[$i]} expected" >&2; exit 1; }
    clean
    long_report+=("$(awk -v n="$name" '{ printf "| %s | %.2f | %.2f | %.2f | %.1f |\n", n, $1, $2, $3, $4 / 1024 }' \
                     "times/long-$name.feldor")")
  done
fi

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $(stat -c %s BIG.TXT) bytes ($lines lines of 40 to 120 bytes)"
echo
echo "| run | GNU tool | program s | GNU s | median ratio | program user s/GiB | program sys s/GiB | program peak MiB |"
echo "|---|---|---|---|---|---|---|---|"
report v "V (10,20) (1,5)" "cut -b 10-20,1-5"
report p "P 130 \".\"" "awk printf %-130s"
report l "V (1,20) left cut" "cut -b 1-20"
if (( ${#long_report[@]} > 0 )); then
  echo
  echo "LONG.TXT $(stat -c %s LONG.TXT) bytes, lines of 3 MiB; V (2000000,3000000) (1,5), P 130, V (1,3000000):"
  echo
  echo "| run | s | user s | sys s | peak MiB |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${long_report[@]}"
fi
