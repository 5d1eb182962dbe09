#!/usr/bin/env bash
# Benchmarks the text cutting operations N, L, S and W of the real program, driven through key
# scripts as a user runs them, in pairs with the nearest GNU tool on the same file:
#
#   N into 4 pieces               beside  split -n l/4
#   L method S, 100000 lines      beside  split -l 100000
#   S 10000000 bytes              beside  split -C 10000000
#   W on a phrase in ~1/10000 lines beside csplit -s -z -n 5 FILE '/phrase/' '{*}'
#   S 1000 bytes on 100 MiB       beside  split -C 1000        (about 100 000 files)
#   N into 4 pieces, --unix       beside  split -n l/4         (on a file of LF lines)
#   L method S, 100000, --unix    beside  split -l 100000      (on a file of LF lines)
#
# Each pair runs both tools one after the other on a warm page cache, the order alternating
# from pair to pair; the outputs go to the same file system as the source and are deleted
# (and the disk synced) after every run, outside the timing. The program's pieces are checked
# on the first pair: in number order they must add up to the source byte for byte. Writes are noisy, so only the ratios of the paired runs mean anything: the
# table gives the median of the per-pair ratios of elapsed times, the program's median user
# CPU per GiB of source and its largest peak resident memory (/usr/bin/time -v).
#
#   bench/cutting.sh [BUILD_DIR]          (default: build)
#
# Environment: PAIRS (default 9), WORK (default ${TMPDIR:-/tmp}/feldor-bench-cutting, kept
# between runs so the generated files are made once), SIZE (default 1G), SMALL_SIZE (100M),
# ONLY (some of: n l s w small unix-n unix-l). AGAINST=OTHER_BUILD_DIR pairs each run with
# the same run of that build's program instead of the GNU tool (the GNU columns then hold the
# other build's figures): two builds compared run for run.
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
mkdir -p "$work/gnu" "$work/keys" "$work/times"
cd "$work"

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
clean() {
  find "$work" -maxdepth 1 \( -name '-BIG.*' -o -name '-MID.*' -o -name '-UNIX.*' \) -delete
  rm -rf -- "$work/gnu"
  mkdir -p "$work/gnu"
  sync  # nothing of one run is still being written back during the next
}

feldor_args=()  # added to the program's command line: --unix for the LF runs

# run_feldor NAME KEYS [PROGRAM [SUFFIX]]: one run of the program (or of PROGRAM) in $work;
# its times go to times/NAME.feldor (or times/NAME.SUFFIX).
run_feldor() {
  printf '%s' "$2" > "keys/$1"
  /usr/bin/time -v -o "times/$1.last" "${3:-$feldor}" --keys "keys/$1" --snaps /dev/null \
    ${feldor_args[@]+"${feldor_args[@]}"} \
    > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the main menu waits for the next key
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "times/$1.last" >> "times/$1.${4:-feldor}"
}

# run_gnu NAME KEYS COMMAND...: one run of the GNU tool in $work/gnu, or with AGAINST of the
# other build's program on the same keys.
run_gnu() {
  local name=$1 keys=$2
  shift 2
  if [[ -n $against ]]; then
    run_feldor "$name" "$keys" "$against" gnu
    return
  fi
  (cd gnu && /usr/bin/time -v -o "../times/$name.last" "$@" > /dev/null)
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "times/$name.last" >> "times/$name.gnu"
}

# The program's pieces, in number order, must add up to the source (its lines all end alike):
# the benchmark measures correct runs only. Checked on the first pair of each benchmark.
check_pieces() {
  local base=$1 source=$2 expect=$3
  local count
  count=$(find "$work" -maxdepth 1 -name "-$base.*" | wc -l)
  [[ $count -eq $expect || $expect -eq 0 ]] ||
    { echo "$base: $count pieces, expected $expect" >&2; exit 1; }
  if [[ $4 == whole ]]; then
    seq 1 "$count" | sed "s|^|$work/-$base.|" | xargs -d '\n' cat -- | cmp -s - "$source" ||
      { echo "$base: the pieces do not add up to the source" >&2; exit 1; }
  fi
}

# bench NAME SOURCE KEYS EXPECTED_PIECES WHOLE GNU_COMMAND...
bench() {
  local name=$1 source=$2 keys=$3 expect=$4 whole=$5
  shift 5
  rm -f "times/$name".*
  for ((pair = 1; pair <= pairs; pair++)); do
    clean
    if (( pair % 2 == 1 )); then
      run_feldor "$name" "$keys"
      (( pair == 1 )) && check_pieces "${source%.TXT}" "$source" "$expect" "$whole"
      clean
      run_gnu "$name" "$keys" "$@"
    else
      run_gnu "$name" "$keys" "$@"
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
  local name=$1 source=$2 label=$3 gnu_label=$4
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  local size_gib ratio feldor_s gnu_s user_per_gib sys_per_gib rss_mib
  size_gib=$(gib "$source")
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

# ONLY="n w" runs only those benchmarks; REPORT_ONLY=1 reports the times of the last runs.
only=${ONLY:-n l s w small unix-n unix-l}
run() { [[ -z ${REPORT_ONLY:-} && " $only " == *" $1 "* ]] && bench "$@" || true; }

run n BIG.TXT $'NBIG.TXT\n\n4\n' 4 whole split -n l/4 ../BIG.TXT
run l BIG.TXT $'LBIG.TXT\n\nS100000\n' 0 whole split -l 100000 ../BIG.TXT
run s BIG.TXT $'SBIG.TXT\n\n10000000\n' 0 whole split -C 10000000 ../BIG.TXT
run w BIG.TXT "WBIG.TXT"$'\n\n'"$phrase"$'\n\n' $((matches + 1)) whole \
  csplit -s -z -n 5 ../BIG.TXT "/$phrase/" '{*}'
run small MID.TXT $'SMID.TXT\n\n1000\n' 0 whole split -C 1000 ../MID.TXT
feldor_args=(--unix)
run unix-n UNIX.TXT $'NUNIX.TXT\n\n4\n' 4 whole split -n l/4 ../UNIX.TXT
run unix-l UNIX.TXT $'LUNIX.TXT\n\nS100000\n' 0 whole split -l 100000 ../UNIX.TXT
feldor_args=()

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($lines lines), MID.TXT $small_size,"
echo "UNIX.TXT $size ($(wc -l < UNIX.TXT) LF lines);${against:+ against $against;}"
echo "phrase \"$phrase\" in $matches lines"
echo
echo "| run | GNU tool | program s | GNU s | median ratio | program user s/GiB | program sys s/GiB | program peak MiB |"
echo "|---|---|---|---|---|---|---|---|"
report n BIG.TXT "N into 4 pieces" "split -n l/4"
report l BIG.TXT "L method S, 100000 lines" "split -l 100000"
report s BIG.TXT "S 10000000 bytes" "split -C 10000000"
report w BIG.TXT "W \"$phrase\"" "csplit '/$phrase/' '{*}'"
report small MID.TXT "S 1000 bytes (100 MiB)" "split -C 1000"
report unix-n UNIX.TXT "N into 4 pieces, LF lines, --unix" "split -n l/4"
report unix-l UNIX.TXT "L method S, 100000 lines, LF lines, --unix" "split -l 100000"
