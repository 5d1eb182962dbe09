#!/usr/bin/env bash
# Benchmarks the record tools Trim (utilities key T) and Glue (utilities key G) of the real
# program, driven through key scripts as a user runs them, in pairs with the nearest GNU tool
# on the same files:
#
#   T, trailing spaces of LEFT.TXT         beside  sed 's/ *\r$/\r/' LEFT.TXT
#   T, trailing spaces of PADDED.TXT       beside  sed 's/ *\r$/\r/' PADDED.TXT
#   G, LEFT.TXT and RIGHT.TXT, filling " " beside  paste -d' ' LEFT.TXT RIGHT.TXT
#
# LEFT.TXT is the text benchmarks' file (make_text_file_tool, seed 1: SIZE bytes of CR LF
# lines of words, mostly 40 to 120 bytes, one in seven or so ending in a space); PADDED.TXT is
# SIZE bytes of records padded with spaces to 48 bytes, four in five of them (records_tool);
# RIGHT.TXT has as many lines as LEFT.TXT, short ones (records_tool --lines). The pairs, their
# alternating order and the table come from bench/pairs.sh; the outputs go next to the sources
# and are deleted (and the disk synced) after every run. After the program's first run its
# output must equal the GNU tool's: trim's byte for byte, glue's once paste's "CR space"
# between the halves is made a space. The user and system CPU are per GiB of the first source
# (LEFT.TXT for glue, which also reads RIGHT.TXT). Only the ratios of paired runs mean anything.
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
bytes=$(numfmt --from=iec "$size")
only=${ONLY:-trim padded glue}
want() { [[ " $only " == *" $1 "* ]]; }
work=${WORK:-${TMPDIR:-/tmp}/feldor-bench-trim-glue}
mkdir -p "$work"
cd "$work"
source "$here/pairs.sh"
[[ ${KEEP:-} == 1 ]] || trap 'rm -rf -- "$work"' EXIT

[[ -f LEFT.TXT && $(stat -c %s LEFT.TXT) -eq $bytes ]] || "$texts" LEFT.TXT "$size" 1
lines=$(wc -l < LEFT.TXT)
if want glue; then
  [[ -f RIGHT.TXT && $(wc -l < RIGHT.TXT) -eq $lines ]] ||
    "$records" RIGHT.TXT --lines "$lines" 2
fi
if want padded; then
  [[ -f PADDED.TXT && $(stat -c %s PADDED.TXT) -eq $bytes ]] || "$records" PADDED.TXT "$size" 1
fi
cat ./*.TXT > /dev/null  # from the page cache from here on

clean_outputs() {
  rm -f OUT.TXT GNU.TXT
  sync  # nothing of one run is still being written back during the next
}

trim_sed='s/ *\r$/\r/'
check_trim() {  # SOURCE
  sed "$trim_sed" "$1" | cmp -s - OUT.TXT || { echo "$1: trim differs from sed" >&2; return 1; }
}
check_glue() {
  paste -d' ' LEFT.TXT RIGHT.TXT | sed 's/\r / /' | cmp -s - OUT.TXT ||
    { echo "glue differs from paste" >&2; return 1; }
}

# Enter opens the utilities menu; the operation's answers follow.
if want trim; then
  check_after_first trim check_trim LEFT.TXT
  pair trim $'\nTLEFT.TXT\nOUT.TXT\n \n' sh -c "sed '$trim_sed' LEFT.TXT > GNU.TXT"
fi
if want padded; then
  check_after_first padded check_trim PADDED.TXT
  pair padded $'\nTPADDED.TXT\nOUT.TXT\n \n' sh -c "sed '$trim_sed' PADDED.TXT > GNU.TXT"
fi
if want glue; then
  check_after_first glue check_glue
  pair glue $'\nGLEFT.TXT\nRIGHT.TXT\nOUT.TXT\n \n' \
    sh -c "paste -d' ' LEFT.TXT RIGHT.TXT > GNU.TXT"
fi

echo "$(uname -srm), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $pairs pairs;"
right_note=""
[[ -f RIGHT.TXT ]] && right_note="; RIGHT.TXT $(stat -c %s RIGHT.TXT) bytes"
echo "LEFT.TXT $bytes bytes, $lines lines$right_note"
echo
pair_table_head
sed_label="sed 's/ *\\r\$/\\r/'"
pair_report trim LEFT.TXT "T trailing spaces, LEFT.TXT" "$sed_label"
pair_report padded PADDED.TXT "T trailing spaces, PADDED.TXT" "$sed_label"
pair_report glue LEFT.TXT "G LEFT.TXT RIGHT.TXT, filling \" \"" "paste -d' '"
