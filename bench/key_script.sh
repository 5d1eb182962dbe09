#!/usr/bin/env bash
# Times a long scripted session and measures its peak memory: KEYS keys (default 10 million)
# of Space and Enter, which open the utilities menu from the main menu and come back, then Q.
# The script is played three ways: from a file (--keys FILE), from a file on standard input
# (--keys - < FILE) and from a pipe that makes the keys as they are read (generator |
# feldor --keys -). Each way runs ROUNDS times; the medians of the elapsed and CPU times and
# the largest peak resident memory (/usr/bin/time -v) are printed, with the goal: a peak under
# 16 MiB. Every run must end with status 0 and one final snapshot of the closing screen.
#
#   bench/key_script.sh                  10 million keys, 3 rounds
#   KEYS=1000000 ROUNDS=5 bench/key_script.sh
#   FELDOR=/path/to/feldor bench/key_script.sh    times another build of the program
#
# Environment: BUILD_DIR (default build-bench, configured and built when needed), KEYS (an even
# count), ROUNDS, WORK (default /tmp/feldor-bench-keys).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
keys=${KEYS:-10000000}
rounds=${ROUNDS:-3}
work=${WORK:-/tmp/feldor-bench-keys}

if [[ -z ${FELDOR:-} ]]; then
  if [[ ! -x $build/feldor ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DFELDOR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  ninja -C "$build" feldor >/dev/null
  FELDOR=$build/feldor
fi
if ((keys % 2 != 0)); then
  echo "KEYS must be even" >&2
  exit 1
fi

mkdir -p "$work"
script=$work/keys-$keys
# " \n" is Space then Enter: a pair of keys per line.
generate() {
  # yes ends on the broken pipe once head has its lines.
  { yes ' ' || true; } | head -n $((keys / 2))
  printf 'Q'
}
if [[ ! -f $script || $(stat -c %s "$script") != $((keys + 1)) ]]; then
  generate >"$script"
fi

# Runs one way of playing the script; prints "elapsed user system peak-KiB".
run() {
  local how=$1 snaps=$work/snaps timing=$work/time status=0
  case $how in
    file) /usr/bin/time -v -o "$timing" "$FELDOR" --keys "$script" --snaps "$snaps" \
            --clock "2024-05-06 09:05:09" || status=$? ;;
    stdin) /usr/bin/time -v -o "$timing" "$FELDOR" --keys - --snaps "$snaps" \
             --clock "2024-05-06 09:05:09" <"$script" || status=$? ;;
    pipe) generate | /usr/bin/time -v -o "$timing" "$FELDOR" --keys - --snaps "$snaps" \
            --clock "2024-05-06 09:05:09" || status=$? ;;
  esac
  if ((status != 0)); then
    echo "$how: feldor ended with status $status" >&2
    exit 1
  fi
  if [[ $(grep -c '^=== snap ' "$snaps") != 1 ]] ||
     ! grep -q 'I hope you found "FELDOR" to be useful.' "$snaps"; then
    echo "$how: the final snapshot is not the closing screen" >&2
    exit 1
  fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); e = 0; for (i = 1; i <= n; i++) e = e * 60 + p[i]
    }
    /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
    END { printf "%.2f %.2f %.2f %d\n", e, u, s, m }' "$timing"
}

median() {
  sort -n | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "feldor: $FELDOR"
echo "script: $keys keys, $(stat -c %s "$script") bytes; $rounds rounds per way"
printf '%-6s %10s %8s %8s %12s\n' way elapsed_s user_s sys_s peak_KiB
worst=0
for how in file stdin pipe; do
  results=()
  for ((r = 0; r < rounds; r++)); do results+=("$(run "$how")"); done
  elapsed=$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | median)
  user=$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | median)
  sys=$(printf '%s\n' "${results[@]}" | awk '{ print $3 }' | median)
  peak=$(printf '%s\n' "${results[@]}" | awk '{ print $4 }' | sort -n | tail -n 1)
  ((peak > worst)) && worst=$peak
  printf '%-6s %10s %8s %8s %12s\n' "$how" "$elapsed" "$user" "$sys" "$peak"
done
if ((worst < 16 * 1024)); then
  echo "peak $worst KiB: under the 16 MiB goal"
else
  echo "peak $worst KiB: over the 16 MiB goal"
fi
