#!/usr/bin/env bash
# Memory and time of the real program on a text file of LF line ends only. By the program's
# line rules a LF without a CR does not end a line, so such a file (a Unix text file) is ONE
# line of the file's whole size; the program must still run in a few MiB. Drives
# `feldor --keys` as a user would, source prompt (and so the file-type test) included:
#
#   N into 4 pieces                  the byte tally of one line of SIZE bytes
#   W on a phrase found nowhere      the phrase looked for through all of that line
#
# Each run goes into the directory of the source, the pieces are checked on the first round
# (in number order they must be the source followed by one CR LF), then deleted and the disk
# synced outside the timing. Prints the median elapsed, user and system time, and the largest
# peak resident memory of each (/usr/bin/time -v); the goal is a peak under 8 MiB.
#
#   bench/long_lines.sh [BUILD_DIR]          (default: build)
#
# Environment: ROUNDS (default 3), SIZE (default 1G), WORK (default
# ${TMPDIR:-/tmp}/feldor-bench-long-lines, kept between runs so the file is made once).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
for tool in "$feldor" "$maker" /usr/bin/time tr truncate cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

rounds=${ROUNDS:-3}
size=${SIZE:-1G}
bytes=$(numfmt --from=iec "$size")
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-long-lines}
mkdir -p "$work/keys" "$work/times"
cd "$work"

# The generated CR LF text with its CRs taken out, cut to exactly SIZE bytes.
if [[ ! -f LONG.TXT || $(stat -c %s LONG.TXT) -ne $bytes ]]; then
  "$maker" CRLF.TMP "$(( bytes / 1024 * 11 / 10 + 1 ))K" 1
  tr -d '\r' < CRLF.TMP > LONG.TMP
  rm -f CRLF.TMP
  truncate -s "$bytes" LONG.TMP
  mv LONG.TMP LONG.TXT
fi
phrase="FELDOR NO SUCH PHRASE"
if grep -q -F -- "$phrase" LONG.TXT; then echo "the phrase occurs in LONG.TXT" >&2; exit 1; fi

clean() {
  find "$work" -maxdepth 1 -name '-LONG.*' -delete
  sync
}

# The pieces, in number order, must be the source and the CR LF the one line gets.
check_pieces() {
  local count
  count=$(find "$work" -maxdepth 1 -name '-LONG.*' | wc -l)
  { seq 1 "$count" | sed "s|^|$work/-LONG.|" | xargs -d '\n' cat --; } |
    cmp -s - <(cat LONG.TXT; printf '\r\n') ||
    { echo "$1: the $count pieces are not the source and one CR LF" >&2; exit 1; }
  echo "$1: $count pieces, checked"
}

# run NAME KEYS: the program's runs; their times go to times/NAME.
run() {
  local name=$1 keys=$2
  printf '%s' "$keys" > "keys/$name"
  rm -f "times/$name"
  for ((round = 1; round <= rounds; round++)); do
    clean
    /usr/bin/time -v -o "times/$name.last" "$feldor" --keys "keys/$name" --snaps /dev/null \
      > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the main menu waits for the next key
    (( round == 1 )) && check_pieces "$name"
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                   for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
                 /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
                 END { print e, u, y, m }' "times/$name.last" >> "times/$name"
  done
  clean
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  local name=$1 label=$2
  local elapsed user sys peak
  elapsed=$(awk '{ print $1 }' "times/$name" | median)
  user=$(awk '{ print $2 }' "times/$name" | median)
  sys=$(awk '{ print $3 }' "times/$name" | median)
  peak=$(awk '{ if ($4 > m) m = $4 } END { print m }' "times/$name")
  printf '| %s | %.2f | %.2f | %.2f | %d | %.1f | %s |\n' "$label" "$elapsed" "$user" "$sys" \
    "$peak" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" \
    "$(( peak < 8192 ? 1 : 0 ))" | sed 's/| 1 |$/| met |/; s/| 0 |$/| missed |/'
}

run n $'NLONG.TXT\n\n4\n'
run w "WLONG.TXT"$'\n\n'"$phrase"$'\n\n'

echo "$(uname -srm), $(nproc) cores; $rounds rounds; LONG.TXT $bytes bytes, one line (LF only)"
echo
echo "| run | elapsed s | user s | system s | peak KiB | peak MiB | under 8 MiB |"
echo "|---|---|---|---|---|---|---|"
report n "N into 4 pieces"
report w "W \"$phrase\" (found nowhere)"
