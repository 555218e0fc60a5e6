#!/usr/bin/env bash
# Times the shipped aligner against the plain reference form on real and
# generated networks, and insists that both write the same bytes.
#
#   bench/run_bench.sh FAST_EXE REFERENCE_EXE [DATA_DIR] [WORK_DIR]
#       [--skip-reference] [--cases ID[,ID...]] [--list]
#
# DATA_DIR defaults to $TESSAREL_DATA, else /work/shared/data, else
# ../shared/data beside the repository. WORK_DIR defaults to a fresh
# directory under $BENCH_RUNS_DIR (default <repo>/build/bench-runs).
#
# Environment:
#   BENCH_SKIP_REFERENCE=1   time the fast executable only (no comparison)
#   BENCH_CASES="a,b"        run only these case ids (see --list)
#   BENCH_SF_NODES=50000     nodes of each generated network
#   BENCH_SF_M=3             edges each generated node brings along
#   BENCH_TIMEOUT=3600       seconds one run may take before it counts as failed
#   BENCH_MEM_LIMIT_MB=N     address-space cap per run (default 80 % of RAM, 0 = none)
#   BENCH_TIMER=rusage       measure with bench/measure.py even where GNU time exists
#
# Exit status is 0 only when every run finished with status 0, wrote both
# result files, and matched the other executable byte for byte.

set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$script_dir/.." && pwd)

# id | first network | second network | options | where the inputs come from
CASES=(
  "migraal-b|yeast-migraal.tab|human-migraal.tab|-b yeast-human-migraal.sim|data"
  "migraal-a1|yeast-migraal.tab|human-migraal.tab|-a 1|data"
  "migraal-a0|yeast-migraal.tab|human-migraal.tab|-a 0 -b yeast-human-migraal.sim|data"
  "biogrid-b|SCerevisiae-biogrid.tab|HSapiens-biogrid.tab|-b SCerevisiae-HSapiens-biogrid.sim|data"
  "scalefree-b|scalefree-g1.tab|scalefree-g2.tab|-b scalefree-g1-g2.sim|generated"
  "scalefree-a1|scalefree-g1.tab|scalefree-g2.tab|-a 1|generated"
)

usage() {
  sed -n '2,22p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

die() {
  echo "run_bench: $*" >&2
  exit 2
}

skip_reference=${BENCH_SKIP_REFERENCE:-0}
case_filter=${BENCH_CASES:-}
positional=()
while (($#)); do
  case "$1" in
    --skip-reference) skip_reference=1 ;;
    --cases) shift; (($#)) || die "--cases needs a list"; case_filter=$1 ;;
    --cases=*) case_filter=${1#--cases=} ;;
    --list)
      for c in "${CASES[@]}"; do
        IFS='|' read -r id n1 n2 opts src <<<"$c"
        printf '%-14s %s x %s %s\n' "$id" "$n1" "$n2" "$opts"
      done
      exit 0 ;;
    -h|--help) usage; exit 0 ;;
    -*) die "unknown flag $1 (see --help)" ;;
    *) positional+=("$1") ;;
  esac
  shift
done
case "$skip_reference" in 0|"") skip_reference=0 ;; *) skip_reference=1 ;; esac
((${#positional[@]} >= 2 && ${#positional[@]} <= 4)) || { usage >&2; exit 2; }

absolute_exe() {
  local path=$1
  [[ -f $path && -x $path ]] || die "not an executable file: $path (build it first)"
  echo "$(cd "$(dirname "$path")" && pwd)/$(basename "$path")"
}
fast_exe=$(absolute_exe "${positional[0]}")
if ((skip_reference)); then
  reference_exe=${positional[1]}
else
  reference_exe=$(absolute_exe "${positional[1]}")
fi

if ((${#positional[@]} >= 3)); then
  data_dir=${positional[2]}
elif [[ -n ${TESSAREL_DATA:-} ]]; then
  data_dir=$TESSAREL_DATA
elif [[ -d /work/shared/data ]]; then
  data_dir=/work/shared/data
else
  data_dir=$repo_dir/../shared/data
fi

if ((${#positional[@]} >= 4)); then
  work_dir=${positional[3]}
  mkdir -p "$work_dir"
else
  runs_dir=${BENCH_RUNS_DIR:-$repo_dir/build/bench-runs}
  mkdir -p "$runs_dir"
  work_dir=$(mktemp -d "$runs_dir/$(date +%Y%m%d-%H%M%S)-XXXX")
fi
work_dir=$(cd "$work_dir" && pwd)

sf_nodes=${BENCH_SF_NODES:-50000}
sf_m=${BENCH_SF_M:-3}
run_timeout=${BENCH_TIMEOUT:-3600}
if [[ -n ${BENCH_MEM_LIMIT_MB:-} ]]; then
  mem_limit_mb=$BENCH_MEM_LIMIT_MB
else
  # A dense run on big inputs can ask for far more than the machine has; a
  # cap turns that into a quick allocation failure instead of the OOM killer
  # picking some other process.
  mem_limit_mb=$(awk '/^MemTotal:/ { printf "%d", $2 * 0.8 / 1024 }' /proc/meminfo 2>/dev/null || echo 0)
fi
[[ $sf_nodes =~ ^[0-9]+$ && $sf_m =~ ^[0-9]+$ && $run_timeout =~ ^[0-9]+$ && $mem_limit_mb =~ ^[0-9]+$ ]] \
  || die "BENCH_SF_NODES, BENCH_SF_M, BENCH_TIMEOUT and BENCH_MEM_LIMIT_MB must be whole numbers"

selected=()
if [[ -n $case_filter ]]; then
  for want in ${case_filter//,/ }; do
    hit=
    for c in "${CASES[@]}"; do
      [[ ${c%%|*} == "$want" ]] && { selected+=("$c"); hit=1; }
    done
    [[ -n $hit ]] || die "unknown case '$want' (known: $(for c in "${CASES[@]}"; do printf '%s ' "${c%%|*}"; done))"
  done
else
  selected=("${CASES[@]}")
fi

# Checked before anything runs, so a missing file does not surface as a
# failure after several minutes of timings.
for c in "${selected[@]}"; do
  IFS='|' read -r id n1 n2 opts src <<<"$c"
  [[ $src == data ]] || continue
  for f in "$n1" "$n2" $(awk '{ for (i = 1; i < NF; i++) if ($i == "-b") print $(i + 1) }' <<<"$opts"); do
    [[ -r $data_dir/$f ]] || die "missing input $data_dir/$f (set TESSAREL_DATA or pass DATA_DIR)"
  done
done

if [[ ${BENCH_TIMER:-} != rusage && -x /usr/bin/time ]] && /usr/bin/time -v -o /dev/null true 2>/dev/null; then
  measure=(/usr/bin/time -v -o)
else
  [[ ${BENCH_TIMER:-} == rusage ]] \
    || echo "note: GNU time is missing at /usr/bin/time (apt-get install time); measuring with bench/measure.py instead" >&2
  measure=(python3 "$script_dir/measure.py")
fi

generated_dir=$work_dir/generated
generated_stamp="nodes=$sf_nodes m=$sf_m"
ensure_generated() {
  if [[ -f $generated_dir/.stamp && $(cat "$generated_dir/.stamp") == "$generated_stamp" ]]; then
    return
  fi
  echo "generating two scale-free networks ($sf_nodes nodes each, m=$sf_m) and a similarity file"
  if [[ -e $generated_dir ]]; then
    [[ -f $generated_dir/.stamp ]] || die "$generated_dir exists and was not made by this script"
    rm -rf -- "$generated_dir"
  fi
  mkdir -p "$generated_dir"
  local start=$SECONDS
  python3 "$script_dir/generate_scale_free.py" bench "$generated_dir" --nodes "$sf_nodes" --m "$sf_m" >/dev/null
  echo "$generated_stamp" >"$generated_dir/.stamp"
  echo "  done in $((SECONDS - start)) s"
}

# "h:mm:ss" or "m:ss.ss" from GNU time, turned into seconds.
time_field() {
  awk -F': ' -v key="$2" '
    index($0, key) { v = $NF }
    END {
      if (v == "") exit 1
      if (key ~ /Elapsed/) { n = split(v, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.2f", s }
      else print v
    }' "$1"
}

# Runs one executable on one case inside DIR/SIDE with bare file names.
# Leaves SIDE.stdout, SIDE.stderr, SIDE.time, SIDE.rc beside that directory.
run_side() {
  local case_dir=$1 side=$2 exe=$3 source_dir=$4
  shift 4
  local dir=$case_dir/$side
  mkdir -p "$dir"
  for f in "${inputs[@]}"; do
    ln -s "$source_dir/$f" "$dir/$f"
  done
  local rc=0
  (
    cd "$dir"
    if ((mem_limit_mb > 0)); then ulimit -v $((mem_limit_mb * 1024)); fi
    exec "${measure[@]}" "$case_dir/$side.time" timeout "$run_timeout" "$exe" "$@" \
      >"$case_dir/$side.stdout" 2>"$case_dir/$side.stderr" </dev/null
  ) || rc=$?
  echo "$rc" >"$case_dir/$side.rc"
  local wall rss
  wall=$(time_field "$case_dir/$side.time" Elapsed) || wall='?'
  rss=$(time_field "$case_dir/$side.time" "Maximum resident set size") || rss='?'
  printf -v "${side}_wall" '%s' "$wall"
  printf -v "${side}_rss" '%s' "$rss"
  printf -v "${side}_rc" '%s' "$rc"
  local note=""
  ((rc == 124)) && note=" (timed out after ${run_timeout} s)"
  printf '  %-9s %8s s  %8s MiB  exit %s%s\n' "$side" "$wall" "$(mib "$rss")" "$rc" "$note"
}

mib() {
  [[ $1 =~ ^[0-9]+$ ]] && awk -v k="$1" 'BEGIN { printf "%d", (k + 512) / 1024 }' || echo "?"
}

cell_time() {
  local wall=$1 rc=$2 text
  case "$wall" in -|"?") text=$wall ;; *) text="$wall s" ;; esac
  case "$rc" in 0|-) ;; 124) text="$text (timed out)" ;; *) text="$text (exit $rc)" ;; esac
  echo "$text"
}

cell_memory() {
  [[ $1 == - ]] && echo - || echo "$(mib "$1") MiB"
}

failures=()
rows=()
fail() {
  failures+=("$1: $2")
  echo "  FAILED: $2"
}

show_difference() {
  local a=$1 b=$2
  if [[ -f $a && -f $b ]]; then
    diff -- "$a" "$b" | head -n 10 | sed 's/^/      /' || true
  fi
}

# Checks one side on its own: status 0 and both result files present.
check_side() {
  local id=$1 case_dir=$2 side=$3 rc=$4
  if [[ $rc != 0 ]]; then
    fail "$id" "$side exited with status $rc (see $case_dir/$side.stdout, .stderr)"
    return
  fi
  for ext in eval alignment; do
    [[ -f $case_dir/$side/$stem.$ext ]] || fail "$id" "$side wrote no $stem.$ext"
  done
}

for c in "${selected[@]}"; do
  IFS='|' read -r id n1 n2 opts src <<<"$c"
  read -r -a option_words <<<"$opts"
  inputs=("$n1" "$n2")
  for ((i = 0; i + 1 < ${#option_words[@]}; i++)); do
    [[ ${option_words[i]} == -b ]] && inputs+=("${option_words[i + 1]}")
  done
  stem="$n1-$n2"

  if [[ $src == generated ]]; then
    ensure_generated
    source_dir=$generated_dir
    pair="$n1 × $n2 ($sf_nodes nodes each, m=$sf_m)"
  else
    source_dir=$(cd "$data_dir" && pwd)
    pair="$n1 × $n2"
  fi

  case_dir=$work_dir/$id
  if [[ -e $case_dir ]]; then
    # Only a directory this script made is cleared; anything else is left alone.
    [[ -f $case_dir/.bench-case ]] || die "$case_dir exists and was not made by this script"
    rm -rf -- "$case_dir"
  fi
  mkdir -p "$case_dir"
  : >"$case_dir/.bench-case"

  echo "[$id] $pair $opts"
  # The dense reference needs memory quadratic in the node counts, tens of
  # gigabytes on the generated pair, so it only ever runs on the real ones.
  run_reference=0
  [[ $src == data && $skip_reference == 0 ]] && run_reference=1

  reference_wall=- reference_rss=- reference_rc=-
  fast_wall=- fast_rss=- fast_rc=-
  if ((run_reference)); then
    run_side "$case_dir" reference "$reference_exe" "$source_dir" "$n1" "$n2" "${option_words[@]}"
  fi
  run_side "$case_dir" fast "$fast_exe" "$source_dir" "$n1" "$n2" "${option_words[@]}"

  identical=1
  before=${#failures[@]}
  check_side "$id" "$case_dir" fast "$fast_rc"
  if ((run_reference)); then
    check_side "$id" "$case_dir" reference "$reference_rc"
    if [[ $reference_rc != "$fast_rc" ]]; then
      fail "$id" "exit status differs: reference $reference_rc, fast $fast_rc"
      identical=0
    fi
    for part in stdout stderr; do
      if ! cmp -s "$case_dir/reference.$part" "$case_dir/fast.$part"; then
        fail "$id" "$part differs (reference vs fast)"
        show_difference "$case_dir/reference.$part" "$case_dir/fast.$part"
        identical=0
      fi
    done
    for ext in eval alignment; do
      r=$case_dir/reference/$stem.$ext f=$case_dir/fast/$stem.$ext
      if [[ -f $r || -f $f ]] && ! cmp -s "$r" "$f"; then
        fail "$id" "$stem.$ext differs (reference vs fast)"
        show_difference "$r" "$f"
        identical=0
      fi
    done
    ((identical && ${#failures[@]} == before)) && echo "  identical output"
  fi

  ratio=-
  if ((run_reference)); then
    if ((!identical)); then
      ratio="DIFFERS"
    elif [[ $reference_wall =~ ^[0-9.]+$ && $fast_wall =~ ^[0-9.]+$ ]]; then
      ratio=$(awk -v r="$reference_wall" -v f="$fast_wall" 'BEGIN { if (f > 0) printf "%.2f×", r / f; else print "∞" }')
    fi
  fi
  rows+=("| $pair | \`$opts\` | $(cell_time "$reference_wall" "$reference_rc") | $(cell_time "$fast_wall" "$fast_rc") | $ratio | $(cell_memory "$reference_rss") | $(cell_memory "$fast_rss") |")
done

{
  echo
  echo "Date: $(date '+%Y-%m-%d %H:%M:%S %Z')"
  echo "nproc: $(nproc)"
  echo "Load average before the table: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"
  echo "Fast: $fast_exe"
  if ((skip_reference)); then echo "Reference: skipped"; else echo "Reference: $reference_exe"; fi
  echo
  echo "| pair | options | reference wall | fast wall | ratio (ref/fast) | reference peak RSS | fast peak RSS |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  printf '%s\n' "${rows[@]}"
} | tee "$work_dir/results.md"

echo
echo "Work directory: $work_dir"
if ((${#failures[@]})); then
  echo >&2
  echo "=============================== BENCH FAILED ===============================" >&2
  printf '  %s\n' "${failures[@]}" >&2
  echo "============================================================================" >&2
  exit 1
fi
