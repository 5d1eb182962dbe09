#!/usr/bin/env bash
# Benchmarks find a word (F) and view a file (V) of the real program, driven through key
# scripts as a user runs them (`feldor --keys`, from the main menu), in pairs with a GNU tool
# on the same generated CR LF file:
#
#   F "cat", C at the first find, through the whole file    beside  grep -n cat FILE > out
#   V, a space per screen for SCREENS screens, then M       beside  head -n 24*SCREENS FILE > out
#
# Each pair runs both one after the other from the page cache, the order alternating from pair
# to pair. On the first pair the program's last screen is checked: F must show grep's count of
# lines and the line number of grep's last line, V the line numbers of its last screen. Only
# the ratios of the paired runs mean anything on a shared machine: the table gives the median
# elapsed times, the median of the per-pair ratios (program / GNU), the program's median user
# and system CPU and its largest peak resident memory (/usr/bin/time -v). The goals: F at most
# 0.5 of grep's time; the peak under 8 MiB for both.
#
#   bench/find_view.sh                       1 GiB, 9 pairs
#   PAIRS=15 SCREENS=5000 bench/find_view.sh
#
# Environment: BUILD_DIR (default build-bench, configured as Release and built when needed),
# SIZE (default 1G), PAIRS (default 9), SCREENS (default 3000), WORK (default
# ${TMPDIR:-/tmp}/feldor-bench-find-view), SEED (default 1), KEEP=1 keeps the generated file
# (it is deleted at the end otherwise), JOBS (default 8) for the build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
size=${SIZE:-1G}
pairs=${PAIRS:-9}
screens=${SCREENS:-3000}
seed=${SEED:-1}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-find-view}

if [[ ! -x $build/feldor || ! -x $build/make_text_file_tool ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DFELDOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" -j "${JOBS:-8}" feldor make_text_file_tool >/dev/null
for tool in /usr/bin/time grep head; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

mkdir -p "$work/times" "$work/keys"
cd "$work"
[[ ${KEEP:-} ]] || trap 'rm -f "$work/BIG.TXT" "$work/out"' EXIT
[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $(numfmt --from=iec "$size") ]] ||
  "$build/make_text_file_tool" BIG.TXT "$size" "$seed"
cat BIG.TXT >/dev/null

# The key scripts: from the main menu to the utilities menu, the operation, back, and quit.
# {Snap} keeps the screen the check reads: F's end line, V's last screen.
printf '\nfBIG.TXT\ncat\nc{Snap}\nq' >keys/find
{
  printf '\nvBIG.TXT\n'
  head -c $((screens - 1)) /dev/zero | tr '\0' ' '
  printf '{Snap}mq'
} >keys/view

# timed NAME.SIDE COMMAND...: runs the command with its output to `out` and appends "elapsed
# user system peak_kib" to times/NAME.SIDE (elapsed from the shell's clock: /usr/bin/time
# gives only hundredths).
timed() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -v -o "times/$name.last" "$@" >out || [[ $? -eq 1 && $1 == grep ]]
  awk -F': ' -v e="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" '
      /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
      END { print e, u, y, m }' "times/$name.last" >>"times/$name"
}

# The screen of the {Snap}: the first snapshot (the program's end writes the last one).
snapped() { awk '/^=== snap / { n++; next } n == 1' "times/$1.snaps"; }

check_find() {
  local count last
  count=$(grep -c cat BIG.TXT)
  last=$(grep -n cat BIG.TXT | tail -n 1 | cut -d: -f1)
  snapped find | grep "has found the word $count times\." >/dev/null ||
    { echo "find: the count is not $count" >&2; snapped find >&2; exit 1; }
  snapped find | grep "^LINE # $last " >/dev/null ||
    { echo "find: the last line is not $last" >&2; snapped find >&2; exit 1; }
  snapped find | grep "END-OF-FILE" >/dev/null || { echo "find: no end line" >&2; exit 1; }
}

check_view() {
  local first=$((24 * (screens - 1) + 1)) last=$((24 * screens))
  snapped view | grep "^ Lines $first to $last " >/dev/null ||
    { echo "view: the last screen is not lines $first to $last" >&2; snapped view >&2; exit 1; }
}

# bench NAME GNU_COMMAND...
bench() {
  local name=$1
  shift
  local feldor=("$build/feldor" --keys "keys/$name" --snaps "times/$name.snaps")
  rm -f "times/$name.feldor" "times/$name.gnu"
  for ((pair = 1; pair <= pairs; pair++)); do
    if ((pair % 2 == 1)); then
      timed "$name.feldor" "${feldor[@]}"
      if ((pair == 1)); then "check_$name"; fi
      timed "$name.gnu" "$@"
    else
      timed "$name.gnu" "$@"
      timed "$name.feldor" "${feldor[@]}"
    fi
  done
}

median() {
  sort -g | awk '{ v[NR] = $1 }
                END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  local name=$1 label=$2 gnu_label=$3
  local ratio
  ratio=$(paste -d' ' "times/$name.feldor" "times/$name.gnu" |
          awk '{ print ($5 > 0 ? $1 / $5 : 0) }' | median)
  printf '| %s | %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.1f |\n' "$label" "$gnu_label" \
    "$(awk '{ print $1 }' "times/$name.feldor" | median)" \
    "$(awk '{ print $1 }' "times/$name.gnu" | median)" "$ratio" \
    "$(awk '{ print $2 }' "times/$name.feldor" | median)" \
    "$(awk '{ print $3 }' "times/$name.feldor" | median)" \
    "$(awk '{ if ($4 > m) m = $4 } END { print m / 1024 }' "times/$name.feldor")"
}

bench find grep -n cat BIG.TXT
bench view head -n $((24 * screens)) BIG.TXT

lines=$(wc -l <BIG.TXT)
echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($lines lines, seed $seed);"
echo "\"cat\" in $(grep -c cat BIG.TXT) lines; view: $screens screens"
echo
echo -n "| run | GNU tool | program s | GNU s | median ratio "
echo "| program user s | program sys s | program peak MiB |"
echo "|---|---|---|---|---|---|---|---|"
report find "F \"cat\", C through the file" "grep -n cat > out"
report view "V, $screens screens" "head -n $((24 * screens)) > out"
