# Paired runs of the program beside a GNU tool, for the benchmark scripts to source.
#
# A script sets $feldor (the program), $work (its work directory, the current one) and $pairs,
# defines clean_outputs (removes what a run wrote, outside the timing), then calls
#   pair NAME KEYS GNU_COMMAND...
# for each benchmark: PAIRS pairs, the order alternating from pair to pair, each run on a warm
# page cache; the program plays KEYS as a key script in $work, the GNU command runs in $work
# with its standard output to /dev/null unless it redirects it itself (run it through
# `sh -c` for that). Times go to times/NAME.feldor and times/NAME.gnu, one line a run:
# elapsed, user and system seconds and the peak resident KiB (/usr/bin/time -v).
#   pair_report NAME SOURCE LABEL GNU_LABEL
# prints a table row: median elapsed of each, the median of the per-pair ratios, the
# program's median user and system CPU per GiB of SOURCE and its largest peak memory.
# check_after_first NAME COMMAND... runs COMMAND after the first run of the program (to check
# its output before it is cleaned away); a failing check stops the script.
# A script may also set the array feldor_args (added to the program's command line, e.g.
# --unix) and $against, another build's program: each pair then runs that program on the same
# keys in place of the GNU command (whose columns hold its figures), two builds run for run.

mkdir -p times keys

times_of() {  # FILE: the four figures of one /usr/bin/time -v report
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + t[i]; e = s }
               /User time/ { u = $2 } /System time/ { y = $2 } /Maximum resident/ { m = $2 }
               END { print e, u, y, m }' "$1"
}

feldor_args=()
against=${against:-}

pair_run_feldor() {  # NAME [PROGRAM [SUFFIX]]
  /usr/bin/time -v -o "times/$1.last" "${2:-$feldor}" --keys "keys/$1" --snaps /dev/null \
    ${feldor_args[@]+"${feldor_args[@]}"} \
    > /dev/null 2>&1 || [[ $? -eq 3 ]]  # 3: the menu waits for the next key
  times_of "times/$1.last" >> "times/$1.${3:-feldor}"
}

pair_run_gnu() {  # NAME COMMAND...
  local name=$1
  shift
  if [[ -n $against ]]; then
    pair_run_feldor "$name" "$against" gnu
    return
  fi
  /usr/bin/time -v -o "times/$name.last" "$@" > /dev/null
  times_of "times/$name.last" >> "times/$name.gnu"
}

declare -A pair_checks=()
check_after_first() {  # NAME COMMAND...
  local name=$1
  shift
  pair_checks[$name]=$(printf '%q ' "$@")
}

pair() {  # NAME KEYS GNU_COMMAND...
  local name=$1 keys=$2
  shift 2
  printf '%s' "$keys" > "keys/$name"
  rm -f "times/$name".*
  local n
  for ((n = 1; n <= pairs; n++)); do
    clean_outputs
    if (( n % 2 == 1 )); then
      pair_run_feldor "$name"
      if (( n == 1 )) && [[ -n ${pair_checks[$name]:-} ]]; then
        eval "${pair_checks[$name]}" || { echo "$name: the program's output is wrong" >&2; exit 1; }
      fi
      clean_outputs
      pair_run_gnu "$name" "$@"
    else
      pair_run_gnu "$name" "$@"
      clean_outputs
      pair_run_feldor "$name"
    fi
  done
  clean_outputs
}

median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

pair_report() {  # NAME SOURCE LABEL GNU_LABEL
  local name=$1 source=$2 label=$3 gnu_label=$4
  [[ -s times/$name.feldor && -s times/$name.gnu ]] || return 0
  local gib ratio feldor_s gnu_s user_per_gib sys_per_gib rss_mib
  gib=$(awk -v b="$(stat -c %s "$source")" 'BEGIN { print b / 1073741824 }')
  ratio=$(paste -d' ' "times/$name.feldor" "times/$name.gnu" |
          awk '{ print ($5 > 0 ? $1 / $5 : 0) }' | median)
  feldor_s=$(awk '{ print $1 }' "times/$name.feldor" | median)
  gnu_s=$(awk '{ print $1 }' "times/$name.gnu" | median)
  user_per_gib=$(awk -v g="$gib" '{ print $2 / g }' "times/$name.feldor" | median)
  sys_per_gib=$(awk -v g="$gib" '{ print $3 / g }' "times/$name.feldor" | median)
  rss_mib=$(awk '{ if ($4 > m) m = $4 } END { printf "%.1f", m / 1024 }' "times/$name.feldor")
  printf '| %s | %s | %.2f | %.2f | %.3f | %.2f | %.2f | %s |\n' "$label" "$gnu_label" \
    "$feldor_s" "$gnu_s" "$ratio" "$user_per_gib" "$sys_per_gib" "$rss_mib"
}

pair_table_head() {
  echo "| run | GNU tool | program s | GNU s | median ratio | program user s/GiB | program sys s/GiB | program peak MiB |"
  echo "|---|---|---|---|---|---|---|---|"
}
