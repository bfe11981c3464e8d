#!/usr/bin/env bash
# Whether tasks of a low priority count as busy cores: the thread rows of two builds that differ in that
# rule alone, interleaved round by round, on the machine as it is ("quiet"), beside 8 busy loops at nice
# 19 in this script's session ("nice"), the same in a session of their own ("apart": where the kernel
# shares the cores between sessions first, NEW counts them busy too), and beside 8 busy loops at the
# priority of this script ("normal"), the loops started and ended by this script:
#   COUNTED  every task ready to run keeps a core busy (a build with that rule);
#   NEW      a task at a lower priority than the program leaves its core idle (default build/).
#
#   reach computation, 8 threads and 1     from the highest fix of DEMO.IGC over DEMO.DEM (bench_reach):
#                                          wall ms and process CPU ms, the most threads a pass used
#   DEM grid load, 8 threads and 1         DEMO.DEM resampled onto 90 m cells (rgprobe terrain-load, the
#                                          whole grid; long passes): wall s and CPU s of all its threads
#                                          as the loader times them, the most threads a pass used
#   batch of 10 flights over DEMO.DEM,     rangeguard -B with Number_of_threads=8 and =1, whole process:
#   8 threads and 1                        wall s and CPU s, and what its log says of the threads of
#                                          the check's steps (the line most runs gave)
#   the busy loops' speed                  their iterations per second, all 8 together, while each
#                                          build's rows ran: what the rows took from them
#   other programs' tasks                  those ready to run at this script's priority or above when
#                                          each row starts (on a shared machine, the load the rows
#                                          cannot be kept from)
#
# Usage: bench/niced_rows.sh COUNTED_BUILD [NEW_BUILD [ROUNDS]] (3 rounds unless told). The rows need
# the sample files (tests/data, or RANGEGUARD_TEST_DATA). Prints the load first and last.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/rows_lib.sh"
rounds=${3:-3}
if [ ! -f "$data/dem/DEMO.DEM" ] || [ ! -f "$data/igc/DEMO.IGC" ] || [ ! -f "$data/cup/DEMO_points.cup" ]; then
  echo "the sample files are missing in $data (DEMO.DEM, DEMO.IGC, DEMO_points.cup): nothing measured"
  exit 2
fi
data=$(cd "$data" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rg-niced-rows.XXXXXX")
loops=()
loop_files=()
loops_t0=0
# Ends the loops; prints their iterations per second, all together.
stop_loops() {
  local p f total=0 t1
  [ ${#loops[@]} -eq 0 ] && { echo "-"; return; }
  t1=$EPOCHREALTIME
  for p in "${loops[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${loops[@]}"; do wait "$p" 2>/dev/null || true; done
  for f in "${loop_files[@]}"; do total=$((total + $(cat "$f" 2>/dev/null || echo 0))); done
  loops=()
  loop_files=()
  awk -v n="$total" -v a="$loops_t0" -v b="$t1" 'BEGIN {printf "%.0f\n", n / (b - a)}'
}
trap 'stop_loops >/dev/null; rm -rf "$work"' EXIT
# 8 busy loops, each counting its turns until it is told to end; with "nice", at nice 19; with "apart",
# at nice 19 in a session of their own.
start_loops() {
  local k f
  for k in 1 2 3 4 5 6 7 8; do
    f=$work/loop-$k
    rm -f "$f"
    if [ "$1" = nice ]; then
      nice -n 19 bash -c 'n=0; trap "echo \$n >\"$0\"; exit 0" TERM; while :; do n=$((n + 1)); done' "$f" &
    elif [ "$1" = apart ]; then
      setsid nice -n 19 bash -c 'n=0; trap "echo \$n >\"$0\"; exit 0" TERM; while :; do n=$((n + 1)); done' "$f" &
    else
      bash -c 'n=0; trap "echo \$n >\"$0\"; exit 0" TERM; while :; do n=$((n + 1)); done' "$f" &
    fi
    loops+=($!)
    loop_files+=("$f")
  done
  loops_t0=$EPOCHREALTIME
}
export LANG=C LC_ALL=C

timed() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  echo "$t" | awk '{printf "%.4f %.4f\n", $1, $2 + $3}'
}
# One reach computation: BUILD THREADS; prints "wall_ms cpu_ms used".
reach() {
  RANGEGUARD_TEST_DATA=$data "$1/bench/bench_reach" --benchmark_filter="BM_ReachAlpineDemo/$2/" \
    --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 == "name" {for (k = 1; k <= NF; ++k) c[$k] = k; next}
      $1 ~ /^"BM_/ {print $c["real_time"], $c["cpu_time"], (c["\"used\""] ? $c["\"used\""] : "-")}'
}
# The DEMO.DEM resampling: BUILD THREADS; prints "wall cpu used".
grid() {
  "$1/tools/rgprobe/rgprobe" terrain-load "$data/dem/DEMO.DEM" 45.02 46.47 8.05 10.93 20 0 --threads "$2" 2>/dev/null |
    tr '\r' '\n' | awk '$1 == "DEM->UTM" {t = $2 " " $6} $1 == "threads_used" {u = $2} END {print t, (u == "" ? "-" : u)}'
}
# One batch run of the 10 flights: BUILD THREADS RUN_FOLDER; prints "wall cpu", leaves its log there.
batch10() {
  local b=$1 th=$2 d=$3
  rm -rf "$d"
  mkdir -p "$d"
  printf 'save %s\n' "$d/report.csv" >"$d/answers.txt"
  (cd "$d" && timed batch_run "$b" "$work/dem/wine" "$d/answers.txt" "$work/dem/Rangeguard-$th.ini" "$work"/dem/b10/d*.igc)
}
keep() {
  local prefix=$1 line=$2 k=1 v
  for v in $line; do echo "$v" >>"$prefix-$k"; k=$((k + 1)); done
}
# Tasks of other programs ready to run at this script's priority or above, less this script's own
# loops: the load the rows cannot be kept from (other work on a shared machine).
others_now() {
  local own mine=0
  own=$(nice)
  [ "$1" = normal ] && mine=8
  ps -eo ni=,stat=,pid= | awk -v own="$own" -v mine="$mine" -v me=$$ \
    '$2 ~ /^R/ && $1 != "-" && $1 <= own && $3 != me {n++} END {n -= mine + 1; print (n < 0 ? 0 : n)}'
}

echo "== Preparing the flights in $work"
dem_flights "$work/dem"
for th in 1 8; do dem_settings "$work/dem/Rangeguard-$th.ini" "$th"; done
sleep 2.5  # files older than two seconds: the loader keeps only grids that were not being written
mkdir -p "$work/t"
echo "== $rounds rounds, COUNTED $base, NEW $new"
echo "   load at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
t_start=$SECONDS
for r in $(seq 1 "$rounds"); do
  for mode in quiet nice apart normal; do
    whos="counted new"
    [ $((r % 2)) = 0 ] && whos="new counted"
    for who in $whos; do
      b=$base
      [ $who = new ] && b=$new
      [ $mode != quiet ] && start_loops $mode && sleep 0.5
      order="1 8"
      [ $((r % 2)) = 0 ] && order="8 1"
      for th in $order; do
        others_now $mode >>"$work/t/$mode-others"
        keep "$work/t/$mode-$who-reach-$th" "$(reach "$b" "$th")"
        keep "$work/t/$mode-$who-grid-$th" "$(grid "$b" "$th")"
        keep "$work/t/$mode-$who-batch-$th" "$(batch10 "$b" "$th" "$work/run")"
        grep -h '^Check steps:' "$work/run/Rangeguard.log" >>"$work/t/$mode-$who-told-$th" 2>/dev/null || true
      done
      [ $mode != quiet ] && echo "$(stop_loops)" >>"$work/t/$mode-$who-loops"
    done
  done
  echo "   round $r done ($((SECONDS - t_start)) s)"
done
echo "   load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== Rows (medians of $rounds rounds)"
told() { [ -f "$1" ] && sort "$1" | uniq -c | sort -rn | head -1 | sed 's/^ *[0-9]* //' || echo "-"; }
for mode in quiet nice apart normal; do
  case $mode in
    quiet) echo "   -- the machine as it is" ;;
    nice) echo "   -- beside 8 busy loops at nice 19 in this session" ;;
    apart) echo "   -- beside 8 busy loops at nice 19 in a session of their own" ;;
    normal) echo "   -- beside 8 busy loops at normal priority" ;;
  esac
  echo "   other programs' tasks ready to run at this priority or above (besides the loops): median $(med "$work/t/$mode-others"), at most $(sort -g "$work/t/$mode-others" | tail -1)"
  for who in counted new; do
    f=$work/t/$mode-$who
    label=COUNTED
    [ $who = new ] && label=NEW
    printf '   %-8s reach 1: %s ms (CPU %s); 8: %s ms (CPU %s, %s used): x%s of 1 | batch 1: %s s (CPU %s); 8: %s s (CPU %s): x%s of 1\n' \
      "$label" "$(med "$f-reach-1-1")" "$(med "$f-reach-1-2")" "$(med "$f-reach-8-1")" "$(med "$f-reach-8-2")" \
      "$(med "$f-reach-8-3")" "$(ratio "$(med "$f-reach-1-1")" "$(med "$f-reach-8-1")")" \
      "$(med "$f-batch-1-1")" "$(med "$f-batch-1-2")" "$(med "$f-batch-8-1")" "$(med "$f-batch-8-2")" \
      "$(ratio "$(med "$f-batch-1-1")" "$(med "$f-batch-8-1")")"
    printf '   %-8s grid 1: %s s (CPU %s); 8: %s s (CPU %s, %s used): x%s of 1\n' "" "$(med "$f-grid-1-1")" \
      "$(med "$f-grid-1-2")" "$(med "$f-grid-8-1")" "$(med "$f-grid-8-2")" "$(med "$f-grid-8-3")" \
      "$(ratio "$(med "$f-grid-1-1")" "$(med "$f-grid-8-1")")"
    printf '   %-8s log of the 8-thread batch: %s\n' "" "$(told "$f-told-8")"
    [ $mode != quiet ] && printf '   %-8s busy loops: %s turns/s while these rows ran\n' "" "$(med "$f-loops")"
  done
  if [ $mode != quiet ]; then
    printf '   NEW against COUNTED: reach 8 threads x%s the speed, grid x%s, batch x%s; busy loops x%s their speed\n' \
      "$(ratio "$(med "$work/t/$mode-counted-reach-8-1")" "$(med "$work/t/$mode-new-reach-8-1")")" \
      "$(ratio "$(med "$work/t/$mode-counted-grid-8-1")" "$(med "$work/t/$mode-new-grid-8-1")")" \
      "$(ratio "$(med "$work/t/$mode-counted-batch-8-1")" "$(med "$work/t/$mode-new-batch-8-1")")" \
      "$(ratio "$(med "$work/t/$mode-new-loops")" "$(med "$work/t/$mode-counted-loops")")"
  fi
done
