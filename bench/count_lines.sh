#!/usr/bin/env bash
# Counts the lines of a large generated CR LF file with the program's counting pass
# (CountTextLines, through bench/count_lines_tool) and with `wc -l`, in alternating pairs from
# the page cache, and prints both speeds and the median ratio of the times (ours / wc -l; below
# 1.0 means faster than wc -l). Also times reading every line through TextReader, for the table.
#
#   bench/count_lines.sh                  1 GiB file, 11 pairs
#   SIZE=4G PAIRS=21 bench/count_lines.sh
#
# Environment: BUILD_DIR (default build-bench, configured and built when needed), SIZE
# (default 1G), PAIRS (default 11), FILE (default /tmp/feldor-bench-lines-SIZE.txt), SEED.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
size=${SIZE:-1G}
pairs=${PAIRS:-11}
seed=${SEED:-1}
file=${FILE:-/tmp/feldor-bench-lines-$size.txt}

if [[ ! -x $build/count_lines_tool || ! -x $build/make_text_file_tool ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DFELDOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" count_lines_tool make_text_file_tool >/dev/null

if [[ ! -f $file ]]; then
  start=$EPOCHREALTIME
  "$build/make_text_file_tool" "$file" "$size" "$seed"
  echo "made $file ($size) in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
fi
bytes=$(stat -c %s "$file")

# Warm the page cache and check that both count the same (every line of this file ends in CR LF).
cat "$file" >/dev/null
ours=$("$build/count_lines_tool" "$file" | cut -d' ' -f1)
theirs=$(wc -l <"$file")
if [[ $ours != "$theirs" ]]; then
  echo "line counts differ: CountTextLines $ours, wc -l $theirs" >&2
  exit 1
fi

# Seconds taken by a command, measured the same way for both.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

times_ours=()
times_wc=()
ratios=()
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    o=$(seconds "$build/count_lines_tool" "$file")
    w=$(seconds wc -l "$file")
  else
    w=$(seconds wc -l "$file")
    o=$(seconds "$build/count_lines_tool" "$file")
  fi
  times_ours+=("$o")
  times_wc+=("$w")
  ratios+=("$(awk -v o="$o" -v w="$w" 'BEGIN { printf "%.4f\n", o / w }')")
done
times_read=()
for ((i = 0; i < 3; i++)); do
  times_read+=("$(seconds "$build/count_lines_tool" --read "$file")")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mbps() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.0f", b / t / 1e6 }'; }

mo=$(median "${times_ours[@]}")
mw=$(median "${times_wc[@]}")
mr=$(median "${ratios[@]}")
md=$(median "${times_read[@]}")
echo "file: $file, $bytes bytes, $ours lines; $pairs pairs"
printf '%-34s %10s %10s\n' "" "median s" "MB/s"
printf '%-34s %10.3f %10s\n' "CountTextLines (count_lines_tool)" "$mo" "$(mbps "$mo")"
printf '%-34s %10.3f %10s\n' "wc -l" "$mw" "$(mbps "$mw")"
printf '%-34s %10.3f %10s\n' "TextReader, every line (--read)" "$md" "$(mbps "$md")"
echo "median ratio CountTextLines / wc -l: $mr"
