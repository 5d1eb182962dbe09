#!/usr/bin/env bash
# Times the binary cut on a large file of random bytes, driving the real program through key
# scripts (feldor --keys), beside the GNU tools that move the same bytes:
#   method L, four lengths of a quarter each   beside  split -n 4
#   method R, the ratio 1:2:4                  beside  split -n 3
# and both beside a plain `cp` of the file. Each round runs the three commands in an order
# that rotates from round to round, from the page cache, each writing into an empty
# directory that is removed (and synced) outside the timing. Prints the medians, the median
# ratios (ours / theirs; below 1.0 means faster) and the peak resident memory of the program.
#
#   bench/binary.sh                    1 GiB file, 7 rounds per method
#   SIZE=4G ROUNDS=9 bench/binary.sh
#
# Environment: BUILD_DIR (default build-bench, configured and built when needed), SIZE (a
# power-of-two byte count with K, M or G, default 1G), ROUNDS (default 7), FILE (default
# /tmp/feldor-bench-binary-SIZE.bin), WORK (default /tmp/feldor-bench-binary-work; it must be
# on the same file system as FILE for cp and the program to copy in the kernel alike).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
size=${SIZE:-1G}
rounds=${ROUNDS:-7}
file=${FILE:-/tmp/feldor-bench-binary-$size.bin}
work=${WORK:-/tmp/feldor-bench-binary-work}

if [[ ! -x $build/feldor ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DFELDOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" feldor >/dev/null
feldor=$build/feldor

bytes=$(numfmt --from=iec "$size")
if [[ ! -f $file || $(stat -c %s "$file") != "$bytes" ]]; then
  start=$EPOCHREALTIME
  head -c "$bytes" /dev/urandom >"$file"
  echo "made $file ($size of random bytes) in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
fi

rm -rf "$work"
mkdir -p "$work/keys"
# Method L: cluster 128 as offered, then the first length doubled from 128 up to a quarter of
# the file; the next three files propose the same length, and the fourth takes what is left.
quarter=$((bytes / 4))
doublings=0
for ((v = 128; v < quarter; v *= 2)); do doublings=$((doublings + 1)); done
if ((128 << doublings != quarter)); then
  echo "SIZE must be a power of two of at least 512 bytes" >&2
  exit 1
fi
{
  printf 'BL%s\n{Enter}' "$file"
  for ((i = 0; i < doublings; i++)); do printf '{Right}'; done
  printf '{Enter}{Enter}{Enter}{Enter}PART\n'
} >"$work/keys/lengths"
printf 'BR%s\n1:2:4\nPART\n' "$file" >"$work/keys/ratio"

# Runs a command in a fresh output directory; prints "seconds peak-KiB".
run() {
  local out=$work/out
  rm -rf "$out"
  mkdir "$out"
  sync
  local start=$EPOCHREALTIME
  (cd "$out" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1) || true
  local end=$EPOCHREALTIME
  local total
  total=$(find "$out" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  if [[ $total != "$bytes" ]]; then
    echo "$* wrote $total bytes, not $bytes" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" -v m="$(tail -n 1 "$work/rss")" 'BEGIN { printf "%.6f %d\n", b - a, m }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
mbps() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.0f", b / t / 1e6 }'; }

# The outputs must be the source, byte for byte, in order.
check() {
  local keys=$1
  rm -rf "$work/out" && mkdir "$work/out"
  (cd "$work/out" && "$feldor" --keys "$work/keys/$keys" --clock "2024-05-06 09:05:09" --snaps /dev/null) || true
  if ! cmp -s "$file" <(cat $(ls "$work"/out/PART.* | sort -t. -k2 -n)); then
    echo "method $keys: the output files do not hold the source" >&2
    exit 1
  fi
}

cat "$file" >/dev/null
check lengths
check ratio

echo "file: $file, $bytes bytes; $rounds rounds per method"
printf '%-40s %10s %8s %12s %12s\n' "" "median s" "MB/s" "ours/GNU" "ours/cp"
peak=0
for method in lengths ratio; do
  if [[ $method == lengths ]]; then pieces=4; else pieces=3; fi
  t_ours=() t_split=() t_cp=() r_split=() r_cp=()
  for ((i = 0; i < rounds; i++)); do
    order=(ours split cp)
    for ((k = 0; k < i % 3; k++)); do order=("${order[@]:1}" "${order[0]}"); done
    for who in "${order[@]}"; do
      case $who in
        ours) read -r o m < <(run "$feldor" --keys "$work/keys/$method" --clock "2024-05-06 09:05:09" --snaps /dev/null)
              ((m > peak)) && peak=$m ;;
        split) read -r s _ < <(run split -n "$pieces" "$file") ;;
        cp) read -r c _ < <(run cp "$file" copy) ;;
      esac
    done
    t_ours+=("$o") t_split+=("$s") t_cp+=("$c")
    [[ -n ${VERBOSE:-} ]] && echo "  round $i (${order[*]}): ours $o, split $s, cp $c" >&2
    r_split+=("$(ratio "$o" "$s")") r_cp+=("$(ratio "$o" "$c")")
  done
  mo=$(median "${t_ours[@]}") ms=$(median "${t_split[@]}") mc=$(median "${t_cp[@]}")
  rs=$(median "${r_split[@]}") rc=$(median "${r_cp[@]}")
  if [[ $method == lengths ]]; then label="feldor B, L: 4 lengths of $((quarter)) bytes"; else label="feldor B, R: ratio 1:2:4"; fi
  printf '%-40s %10.3f %8s %12s %12s\n' "$label" "$mo" "$(mbps "$mo")" "$rs" "$rc"
  printf '%-40s %10.3f %8s\n' "split -n $pieces" "$ms" "$(mbps "$ms")"
  printf '%-40s %10.3f %8s\n' "cp" "$mc" "$(mbps "$mc")"
done
echo "peak resident memory of feldor: $peak KiB ($(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB)"
rm -rf "$work"
