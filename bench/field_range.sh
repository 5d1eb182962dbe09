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
# The source is a CR LF file of SIZE bytes (made once with awk, kept in WORK): lines of 40 to
# 120 bytes that start with a three-digit key, the same for a run of about SIZE / 500 / 80
# lines, a space and a three-digit number from 000 to 999. Each pair runs both tools one after
# the other on a warm page cache, the order alternating from pair to pair; the outputs go to the
# same file system as the source and are deleted (and the disk synced) after every run, outside
# the timing. On a first, untimed pair the program's files must equal awk's byte for byte. Only the
# ratios of the paired runs mean anything: the table gives the median of the per-pair ratios of
# elapsed times, the program's median user and system CPU per GiB of source and its largest
# peak resident memory (/usr/bin/time -v).
#
#   bench/field_range.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-field-range),
# SIZE (default 1G), ONLY ("w d" by default), KEEP=1 keeps the generated file afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
feldor=$build/feldor
for tool in "$feldor" /usr/bin/time awk cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pairs=${PAIRS:-9}
size=${SIZE:-1G}
bytes=$(numfmt --from=iec "$size")
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-field-range}
mkdir -p "$work/gnu" "$work/keys" "$work/times"
cd "$work"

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
source_gib=$(awk -v b="$(stat -c %s SRC.TXT)" 'BEGIN { print b / 1073741824 }')

clean() {
  find "$work" -maxdepth 1 \( -name 'DATA.*' -o -name 'OUT.TXT' \) -delete
  rm -rf -- "$work/gnu"
  mkdir -p "$work/gnu"
  sync  # nothing of one run is still being written back during the next
}

# record NAME KIND: appends "elapsed user system max_rss_kib" of times/NAME.last to
# times/NAME.KIND.
record() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "times/$1.last" >> "times/$1.$2"
}

run_feldor() {
  printf '%s' "$2" > "keys/$1"
  /usr/bin/time -v -o "times/$1.last" "$feldor" --keys "keys/$1" --snaps /dev/null \
    > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the utilities menu waits for the next key
  record "$1" feldor
}

run_awk() {
  (cd gnu && /usr/bin/time -v -o "../times/$1.last" awk "$2" ../SRC.TXT > "${3:-/dev/null}")
  record "$1" gnu
}

# The program's files must be awk's, byte for byte.
check() {
  case $1 in
    w)
      local count
      count=$(find gnu -maxdepth 1 -name 'DATA.*' | wc -l)
      (( count > 1 && count <= 999 )) || { echo "w: awk made $count files" >&2; exit 1; }
      [[ $(find . -maxdepth 1 -name 'DATA.*' | wc -l) -eq $count ]] ||
        { echo "w: the program made another number of files than awk" >&2; exit 1; }
      for ((k = 1; k <= count; k++)); do
        cmp -s "DATA.$k" "gnu/DATA.$k" || { echo "w: DATA.$k differs" >&2; exit 1; }
      done
      echo "w: $count files, the same as awk's" >&2
      ;;
    d)
      cmp -s OUT.TXT gnu/OUT.TXT || { echo "d: OUT.TXT differs from awk's" >&2; exit 1; }
      echo "d: $(wc -l < OUT.TXT) lines kept, the same as awk's" >&2
      ;;
  esac
}

# bench NAME KEYS AWK_PROGRAM [AWK_OUTPUT]: a first untimed pair whose outputs are compared,
# then PAIRS timed pairs.
bench() {
  local name=$1 keys=$2 program=$3 output=${4:-}
  clean
  run_feldor "$name" "$keys"
  run_awk "$name" "$program" "$output"
  check "$name"
  rm -f "times/$name".*
  for ((pair = 1; pair <= pairs; pair++)); do
    clean
    if (( pair % 2 == 1 )); then
      run_feldor "$name" "$keys"
      clean
      run_awk "$name" "$program" "$output"
    else
      run_awk "$name" "$program" "$output"
      clean
      run_feldor "$name" "$keys"
    fi
  done
  clean
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  local name=$1 label=$2 gnu_label=$3
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  local ratio feldor_s gnu_s user_per_gib sys_per_gib rss_mib
  ratio=$(paste -d' ' "times/$name.feldor" "times/$name.gnu" |
          awk '{ print ($5 > 0 ? $1 / $5 : 0) }' | median)
  feldor_s=$(awk '{ print $1 }' "times/$name.feldor" | median)
  gnu_s=$(awk '{ print $1 }' "times/$name.gnu" | median)
  user_per_gib=$(awk -v g="$source_gib" '{ print $2 / g }' "times/$name.feldor" | median)
  sys_per_gib=$(awk -v g="$source_gib" '{ print $3 / g }' "times/$name.feldor" | median)
  rss_mib=$(awk '{ if ($4 > m) m = $4 } END { printf "%.1f", m / 1024 }' "times/$name.feldor")
  printf '| %s | %s | %.2f | %.2f | %.3f | %.2f | %.2f | %s |\n' "$label" "$gnu_label" \
    "$feldor_s" "$gnu_s" "$ratio" "$user_per_gib" "$sys_per_gib" "$rss_mib"
}

only=${ONLY:-w d}
run() { [[ " $only " == *" $1 "* ]] && bench "$@" || true; }

run w $'\nwSRC.TXT\nDATA\n1\n3\n' \
  '{k=substr($0,1,3); if (k!=p) {close(f); n++; f="DATA." n; p=k} print > f}'
run d $'\ndSRC.TXT\n100\n199\n5\nnOUT.TXT\n' \
  'substr($0,5,3)>="100" && substr($0,5,3)<="199"' OUT.TXT

[[ -n ${KEEP:-} ]] || rm -f SRC.TXT

echo "$(uname -srm), $(nproc) cores; awk is $(awk -W version 2>&1 | head -1 || true);"
echo "$pairs pairs; SRC.TXT $size ($lines lines)"
echo
echo "| run | awk program | program s | awk s | median ratio | program user s/GiB | program sys s/GiB | program peak MiB |"
echo "|---|---|---|---|---|---|---|---|"
report w "W bytes 1-3" "a new DATA.n when substr(\$0,1,3) changes"
report d "D text, bytes 5-7, 100 to 199" "substr(\$0,5,3) from \"100\" to \"199\""
