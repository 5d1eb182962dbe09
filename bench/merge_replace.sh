#!/usr/bin/env bash
# Benchmarks merge (main menu M) and search and replace (utilities S) of the real program,
# driven through key scripts as a user runs them, in pairs beside the GNU tools on the same
# generated CR LF file:
#
#   S&R "cat" by "dog", every occurrence        beside  sed 's/cat/dog/g' FILE > OUT
#   M, a 1 MiB insert at a marker near the middle  beside  cat SOURCE INSERT > OUT
#
# BIG.TXT is made by make_text_file_tool (seed 1); MERGE.TXT is BIG.TXT with the line
# " FELDORMARK " put in at its middle byte (the marker cannot occur in the generated text, whose
# capitals are ETAOINSHRDLU), INSERT.TXT 1 MiB of generated text (seed 2). Each pair runs the
# program and the GNU tool one after the other from the page cache, in an order that
# alternates from pair to pair; outputs go next to the sources and are deleted (and the disk
# synced) outside the timing. On the first pair the program's output is checked: for S&R it
# must equal sed's byte for byte, for M the source with the insert after the marker line (the
# line is kept). The table gives the medians of the elapsed times, the median of the per-pair
# ratios (program / GNU: below 1.0 means faster), the program's median user and system CPU per
# GiB of source and its largest peak resident memory (/usr/bin/time -v).
#
#   bench/merge_replace.sh [BUILD_DIR]        (default: build)
#
# Environment: PAIRS (default 9), ONLY ("replace merge", the default, or one of them),
# WORK (default ${TMPDIR:-/tmp}/feldor-bench-merge-replace; the generated files are kept there
# between runs, KEEP=0 deletes them at the end), SIZE (default 1G).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
feldor=$build/feldor
maker=$build/make_text_file_tool
for tool in "$feldor" "$maker" /usr/bin/time sed cat cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pairs=${PAIRS:-9}
size=${SIZE:-1G}
only=${ONLY:-replace merge}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-merge-replace}
mkdir -p "$work/keys" "$work/times"
cd "$work"

bytes=$(numfmt --from=iec "$size")
half=$((bytes / 2))
marker=$' FELDORMARK \r\n'
[[ -f BIG.TXT && $(stat -c %s BIG.TXT) -eq $bytes ]] || "$maker" BIG.TXT "$size" 1
[[ -f INSERT.TXT ]] || "$maker" INSERT.TXT 1M 2
if [[ ! -f MERGE.TXT || $(stat -c %s MERGE.TXT) -ne $((bytes + ${#marker})) ]]; then
  { head -c "$half" BIG.TXT; printf '%s' "$marker"; tail -c +$((half + 1)) BIG.TXT; } > MERGE.TXT
fi

# Between runs: nothing of one run is still being written back during the next.
clean() {
  rm -f -- "$work/OUT.TXT" "$work/GNU.TXT"
  sync
}

times_of() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "$1"
}

# run_feldor NAME KEYS: one run of the program; its times go to times/NAME.feldor.
run_feldor() {
  printf '%s' "$2" > "keys/$1"
  /usr/bin/time -v -o "times/$1.last" "$feldor" --keys "keys/$1" --snaps /dev/null \
    > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the program waits for the next key
  times_of "times/$1.last" >> "times/$1.feldor"
}

# run_gnu NAME COMMAND: one run of the shell command; its times go to times/NAME.gnu.
run_gnu() {
  /usr/bin/time -v -o "times/$1.last" bash -c "$2"
  times_of "times/$1.last" >> "times/$1.gnu"
}

check() {
  case $1 in
    replace) cmp -s OUT.TXT GNU.TXT || { echo "replace: the output differs from sed's" >&2; exit 1; } ;;
    merge)
      { head -c $((half + ${#marker})) MERGE.TXT; cat INSERT.TXT
        tail -c +$((half + ${#marker} + 1)) MERGE.TXT; } | cmp -s - OUT.TXT ||
        { echo "merge: the output is not the source with the insert" >&2; exit 1; } ;;
  esac
}

# bench NAME KEYS GNU_COMMAND
bench() {
  local name=$1 keys=$2 gnu=$3
  rm -f "times/$name".*
  clean
  for ((pair = 1; pair <= pairs; pair++)); do
    if (( pair % 2 == 1 )); then
      run_feldor "$name" "$keys"
      sync
      run_gnu "$name" "$gnu"
      (( pair == 1 )) && check "$name"
    else
      run_gnu "$name" "$gnu"
      sync
      run_feldor "$name" "$keys"
    fi
    clean
  done
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  local name=$1 source=$2 label=$3 gnu_label=$4
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  local g
  g=$(awk -v b="$(stat -c %s "$source")" 'BEGIN { print b / 1073741824 }')
  printf '| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f |\n' "$label" "$gnu_label" \
    "$(awk '{ print $1 }' "times/$name.feldor" | median)" \
    "$(awk '{ print $1 }' "times/$name.gnu" | median)" \
    "$(paste -d' ' "times/$name.feldor" "times/$name.gnu" |
       awk '{ print ($5 > 0 ? $1 / $5 : 0) }' | median)" \
    "$(awk -v g="$g" '{ print $2 / g }' "times/$name.feldor" | median)" \
    "$(awk -v g="$g" '{ print $3 / g }' "times/$name.feldor" | median)" \
    "$(awk '{ if ($4 > m) m = $4 } END { print m / 1024 }' "times/$name.feldor")"
}

[[ " $only " == *" replace "* ]] &&
  bench replace $'\nSBIG.TXT\ncat\n\ndog\nOUT.TXT\n' "sed 's/cat/dog/g' BIG.TXT > GNU.TXT"
[[ " $only " == *" merge "* ]] &&
  bench merge $'MMERGE.TXT\nFELDORMARK\ny\nINSERT.TXT\nOUT.TXT\n' \
    "cat MERGE.TXT INSERT.TXT > GNU.TXT"

echo "$(uname -srm), $(nproc) cores; $pairs pairs; BIG.TXT $size ($(wc -l < BIG.TXT) lines," \
  "$(grep -c cat BIG.TXT) with \"cat\"), INSERT.TXT 1 MiB"
echo
echo "| run | GNU tool | program s | GNU s | median ratio | program user s/GiB | program sys s/GiB | program peak MiB |"
echo "|---|---|---|---|---|---|---|---|"
report replace BIG.TXT 'S&R "cat" by "dog"' "sed 's/cat/dog/g'"
report merge MERGE.TXT "M, 1 MiB insert at the middle" "cat SOURCE INSERT"
[[ ${KEEP:-1} == 0 ]] && rm -f BIG.TXT MERGE.TXT INSERT.TXT
exit 0
