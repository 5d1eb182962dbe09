#!/usr/bin/env bash
# Benchmarks the record tools Trim (T) and Glue (G) of the real program, driven through key
# scripts as a user runs them, in pairs with the nearest GNU tool on the same files:
#
#   T, trailing spaces of LEFT.TXT         beside  sed 's/ *\r$/\r/' LEFT.TXT
#   T, trailing spaces of PADDED.TXT       beside  sed 's/ *\r$/\r/' PADDED.TXT
#   G, LEFT.TXT and RIGHT.TXT, filling " " beside  paste -d' ' LEFT.TXT RIGHT.TXT
#
# LEFT.TXT is the text benchmarks' file (make_text_file_tool, seed 1: SIZE bytes of CR LF
# lines of words, mostly 40 to 120 bytes, one in seven or so ending in a space); PADDED.TXT is
# SIZE bytes of records padded with spaces to 48 bytes, four in five of them (records_tool);
# RIGHT.TXT has as many lines as LEFT.TXT, short ones (records_tool --lines). Each pair runs both tools one after the other on a warm page cache,
# the order alternating from pair to pair; every output goes next to the sources and is
# deleted (and the disk synced) after its run, outside the timing. Before the timing the
# program's outputs are checked: trim's must equal sed's byte for byte, glue's must equal
# paste's once paste's "CR space" between the halves is made a space. Only the ratios of the
# paired runs mean anything: the table gives the median of the per-pair ratios of elapsed
# times, the program's median user and system CPU per GiB read (both files for glue) and per
# GiB of its first source, and its largest peak resident memory (/usr/bin/time -v).
#
#   bench/trim_glue.sh [BUILD_DIR]        (default: build-bench, made as a Release build)
#
# Environment: PAIRS (default 9), SIZE (default 1G), ONLY (some of "trim padded glue"),
# WORK (default ${TMPDIR:-/tmp}/feldor-bench-trim-glue; removed at the end unless KEEP=1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
if [[ ! -x $build/feldor || ! -x $build/records_tool || ! -x $build/make_text_file_tool ]]; then
  cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFELDOR_TESTS=OFF \
    > /dev/null
  ninja -C "$build" -j8 feldor records_tool make_text_file_tool > /dev/null
fi
build=$(cd "$build" && pwd)
feldor=$build/feldor
records=$build/records_tool
texts=$build/make_text_file_tool
for tool in "$feldor" "$records" "$texts" /usr/bin/time sed paste cmp; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pairs=${PAIRS:-9}
size=${SIZE:-1G}
only=${ONLY:-trim padded glue}
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-trim-glue}
mkdir -p "$work/keys" "$work/times"
cd "$work"
[[ ${KEEP:-} == 1 ]] || trap 'rm -rf -- "$work"' EXIT

bytes=$(numfmt --from=iec "$size")
[[ -f LEFT.TXT && $(stat -c %s LEFT.TXT) -eq $bytes ]] || "$texts" LEFT.TXT "$size" 1
lines=$(wc -l < LEFT.TXT)
if [[ " $only " == *" glue "* ]]; then
  [[ -f RIGHT.TXT && $(wc -l < RIGHT.TXT) -eq $lines ]] ||
    "$records" RIGHT.TXT --lines "$lines" 2
fi
if [[ " $only " == *" padded "* ]]; then
  [[ -f PADDED.TXT && $(stat -c %s PADDED.TXT) -eq $bytes ]] || "$records" PADDED.TXT "$size" 1
fi

clean() {
  rm -f OUT.TXT GNU.TXT
  sync  # nothing of one run is still being written back during the next
}

# timed NAME WHO COMMAND...: one run; elapsed, user, system seconds and peak KiB go to
# times/NAME.WHO.
timed() {
  local name=$1 who=$2
  shift 2
  /usr/bin/time -v -o "times/$name.last" "$@" || true
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "times/$name.last" >> "times/$name.$who"
}

# The program waits on the utilities menu when its script is used up (exit status 3).
run_feldor() {
  "$feldor" --keys "keys/$1" --snaps /dev/null > /dev/null 2>&1
  [[ $? -eq 3 ]]
}

printf '\nTLEFT.TXT\nOUT.TXT\n \n' > keys/trim
printf '\nTPADDED.TXT\nOUT.TXT\n \n' > keys/padded
printf '\nGLEFT.TXT\nRIGHT.TXT\nOUT.TXT\n \n' > keys/glue
trim_gnu() { sed 's/ *\r$/\r/' LEFT.TXT > GNU.TXT; }
padded_gnu() { sed 's/ *\r$/\r/' PADDED.TXT > GNU.TXT; }
glue_gnu() { paste -d' ' LEFT.TXT RIGHT.TXT > GNU.TXT; }

check() {
  local name=$1
  clean
  run_feldor "$name" || { echo "$name: the program did not end on the menu" >&2; exit 1; }
  "${name}_gnu"
  if [[ $name == glue ]]; then
    sed -i 's/\r / /' GNU.TXT
  fi
  cmp -s OUT.TXT GNU.TXT || { echo "$name: the output differs from the GNU tool's" >&2; exit 1; }
  clean
}

bench() {
  local name=$1
  rm -f "times/$name".*
  cat ./*.TXT > /dev/null  # from the page cache from here on
  check "$name"
  for ((pair = 1; pair <= pairs; pair++)); do
    if (( pair % 2 == 1 )); then
      timed "$name" feldor "$feldor" --keys "keys/$name" --snaps /dev/null; clean
      timed "$name" gnu bash -c "$(declare -f "${name}_gnu"); ${name}_gnu"; clean
    else
      timed "$name" gnu bash -c "$(declare -f "${name}_gnu"); ${name}_gnu"; clean
      timed "$name" feldor "$feldor" --keys "keys/$name" --snaps /dev/null; clean
    fi
  done
}

gib() { awk -v b="$1" 'BEGIN { print b / 1073741824 }'; }

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# report NAME BYTES_READ BYTES_OF_FIRST_SOURCE LABEL GNU_LABEL
report() {
  local name=$1
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  paste -d' ' "times/$name.feldor" "times/$name.gnu" |
    r=$(gib "$2") l=$(gib "$3") label=$4 gnu=$5 awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
        t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    { n++; fe[n] = $1; ge[n] = $5; ra[n] = $5 > 0 ? $1 / $5 : 0; us[n] = $2; sy[n] = $3
      if ($4 > m) m = $4 }
    END {
      r = ENVIRON["r"]; l = ENVIRON["l"]; u = median(us, n); s = median(sy, n)
      printf "| %s | %s | %.2f | %.2f | %.3f | %.2f | %.2f | %.2f | %.1f |\n",
        ENVIRON["label"], ENVIRON["gnu"], median(fe, n), median(ge, n), median(ra, n), u / r,
        u / l, s / r, m / 1024 }'
}

for name in $only; do bench "$name"; done

size_of() { if [[ -f $1 ]]; then stat -c %s "$1"; else echo 0; fi; }
left_bytes=$(size_of LEFT.TXT)
right_bytes=$(size_of RIGHT.TXT)
padded_bytes=$(size_of PADDED.TXT)
echo "$(uname -srm), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $pairs pairs;"
echo "LEFT.TXT $left_bytes bytes, $lines lines; RIGHT.TXT $right_bytes bytes;" \
  "PADDED.TXT $padded_bytes bytes"
echo
echo "| run | GNU tool | program s | GNU s | median ratio | user s/GiB read | user s/GiB of first source | sys s/GiB read | peak MiB |"
echo "|---|---|---|---|---|---|---|---|---|"
sed_label="sed 's/ *\\r\$/\\r/'"
report trim "$left_bytes" "$left_bytes" "T trailing spaces, LEFT.TXT" "$sed_label"
report padded "$padded_bytes" "$padded_bytes" "T trailing spaces, PADDED.TXT" "$sed_label"
report glue $((left_bytes + right_bytes)) "$left_bytes" "G LEFT.TXT RIGHT.TXT, filling \" \"" \
  "paste -d' '"
