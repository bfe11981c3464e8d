#!/usr/bin/env bash
# The thread rows in one run, interleaved round by round: what 8 threads give against 1, on the machine
# as it is ("quiet") and with 8 busy processes beside the program (started and ended by this script,
# one endless loop each), for the program before a change (BASE) and after it (NEW, default build/).
#
#   reach direct pass, 8 threads vs 1, quiet    the direct-glide passes of one reach computation from
#                                               the highest fix of DEMO.IGC over DEMO.DEM (bench_reach);
#                                               NEW, goal >= 4
#   whole reach computation, 8 vs 1             the same computation, every pass (bench_reach): wall
#                                               time and CPU time of the process
#   DEM grid load, 8 vs 1                       DEMO.DEM resampled onto 90 m cells as the loader times it
#                                               (rgprobe terrain-load, the whole grid; NEW also gives the
#                                               CPU time of all its threads)
#   batch of 10 flights over DEMO.DEM, 8 vs 1   rangeguard -B with Number_of_threads=8 against =1, whole
#                                               processes (start-up subtracted from the wall time), CPU
#                                               time of the process
#   batch of 20 demo flights, 8 vs 1            the same over the demo landscape (10 copies of each of
#                                               the demo's two flights): short passes, one a flight,
#                                               with serial work between them
#   goals, busy: NEW 8 threads >= 1.0x the speed of 1 thread, and its CPU time <= 1.5x one thread's;
#   goals, quiet: NEW on 8 threads no more than 10 % slower than BASE on 8 threads (BASE's 8-vs-1
#   ratios are printed beside NEW's)
#   batch split among K processes               50 demo flights split K ways (K = 1, 2, 4), one batch run
#                                               per part, all at once, each with its own report: flights
#                                               per second against one run (NEW, quiet)
#
# Without BASE's CPU figure for reach and grid (its benchmark and probe give none), those columns say
# "-". Prints the load first and last: the busy rows are compared within the run, the quiet rows count
# only on a machine with no other work.
#
# Usage: bench/busy_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
# The rows over DEMO.DEM need the sample files (tests/data, or RANGEGUARD_TEST_DATA).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/rows_lib.sh"
if [ ! -f "$data/dem/DEMO.DEM" ] || [ ! -f "$data/igc/DEMO.IGC" ] || [ ! -f "$data/cup/DEMO_points.cup" ]; then
  echo "the sample files are missing in $data (DEMO.DEM, DEMO.IGC, DEMO_points.cup): nothing measured"
  exit 2
fi
data=$(cd "$data" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rg-busy-rows.XXXXXX")
busy=()
stop_busy() {
  local p
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
start_busy() {
  local k
  for k in 1 2 3 4 5 6 7 8; do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
}
cd "$work"  # the programs' own files (logs, timing file) go there
export LANG=C LC_ALL=C
# OMP_ variables of the caller put a BASE build from before the one thread team on the OpenMP runtime's
# threads: the rows measure the default.
for v in $(env | sed -n 's/^\(G\{0,1\}OMP_[A-Za-z_]*\)=.*/\1/p'); do unset "$v"; done

# Wall and CPU seconds of a command (its output discarded): "wall cpu".
timed() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  echo "$t" | awk '{printf "%.4f %.4f\n", $1, $2 + $3}'
}

echo "== Preparing the flights in $work"
"$new/tools/rgdemo/rgdemo" "$work/demo" >/dev/null
dem_flights "$work/dem"
for th in 1 8; do dem_settings "$work/dem/Rangeguard-$th.ini" "$th"; done
# 50 demo flights split K ways: part p of K in demo/kK/pP/ with its own settings copy.
for K in 1 2 4; do
  for p in $(seq 1 $K); do mkdir -p "$work/demo/k$K/p$p/flights"; done
  n=0
  for k in $(seq 1 25); do
    for f in local_flight.ftr behind_the_ridge.igc; do
      p=$((n % K + 1))
      cp "$work/demo/flights/$f" "$work/demo/k$K/p$p/flights/f${k}_$f"
      n=$((n + 1))
    done
  done
  for p in $(seq 1 $K); do printf 'save %s\n' "$work/demo/k$K/p$p/report.csv" >"$work/demo/k$K/p$p/answers.txt"; done
done
# 20 demo flights, with the demo's settings on 1 and on 8 threads.
mkdir -p "$work/demo/b20"
for k in $(seq 1 10); do
  cp "$work/demo/flights/local_flight.ftr" "$work/demo/b20/f${k}_local.ftr"
  cp "$work/demo/flights/behind_the_ridge.igc" "$work/demo/b20/f${k}_ridge.igc"
done
for th in 1 8; do
  { cat "$work/demo/Rangeguard.ini"; echo "Number_of_threads=$th"; } >"$work/demo/Rangeguard-$th.ini"
done
sleep 2.5  # files older than two seconds: the loader keeps only grids that were not being written

# One batch run over DEMO.DEM: BUILD THREADS; prints "wall cpu".
batch10() {
  local b=$1 th=$2 d=$work/dem
  printf 'save %s\n' "$d/report-$th.csv" >"$d/answers-$th.txt"
  rm -f "$d/report-$th.csv" "$d"/b10/*_SUMMARY.txt
  timed batch_run "$b" "$d/wine" "$d/answers-$th.txt" "$d/Rangeguard-$th.ini" "$d"/b10/d*.igc
}
# One batch run over the 20 demo flights: BUILD THREADS; prints "wall cpu".
batch20() {
  local b=$1 th=$2 d=$work/demo
  printf 'save %s\n' "$d/report20-$th.csv" >"$d/answers20-$th.txt"
  rm -f "$d/report20-$th.csv" "$d"/b20/*_SUMMARY.txt
  timed batch_run "$b" "$d/wine" "$d/answers20-$th.txt" "$d/Rangeguard-$th.ini" "$d"/b20/*
}
# K batch runs at once over the 50 demo flights; prints the wall seconds of the whole.
batch_k() {
  local b=$1 K=$2 p t0 t1 pids=()
  t0=$EPOCHREALTIME
  for p in $(seq 1 "$K"); do
    local d=$work/demo/k$K/p$p
    rm -f "$d/report.csv" "$d"/flights/*_SUMMARY.txt
    (cd "$d" && batch_run "$b" "$work/demo/wine" "$d/answers.txt" "$work/demo/Rangeguard.ini" flights/* \
      >"$d/console.txt" 2>&1) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || true; done
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}'
}
startup() { timed "$1/app/rangeguard" -help | cut -d' ' -f1; }
# One reach computation: BUILD THREADS; prints "wall_ms cpu_ms direct_ms" (cpu "-" for a benchmark
# that times the main thread only).
reach() {
  local pcpu=0
  grep -q process_time <("$1/bench/bench_reach" --benchmark_list_tests 2>/dev/null) && pcpu=1
  RANGEGUARD_TEST_DATA=$data "$1/bench/bench_reach" --benchmark_filter="BM_ReachAlpineDemo/$2/" \
    --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
    awk -F, -v pcpu=$pcpu '$1 == "name" {for (k = 1; k <= NF; ++k) c[$k] = k; next}
      $1 ~ /^"BM_/ && c["\"dir8_ms\""] {print $c["real_time"], (pcpu ? $c["cpu_time"] : "-"),
                                        $c["\"dir8_ms\""] + $c["\"dir4_ms\""] + $c["\"dir2_ms\""]}'
}
# Appends the fields of a "a b c" line to files PREFIX-1, PREFIX-2, ...
keep() {
  local prefix=$1 line=$2 k=1 v
  for v in $line; do echo "$v" >>"$prefix-$k"; k=$((k + 1)); done
}

mkdir -p "$work/t"
echo "== $rounds rounds, BASE $base, NEW $new"
echo "   load at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
t_start=$SECONDS
for r in $(seq 1 "$rounds"); do
  for mode in quiet busy; do
    [ $mode = busy ] && start_busy && sleep 0.5
    for who in base new; do
      b=$base; [ $who = new ] && b=$new
      order="1 8"; [ $((r % 2)) = 0 ] && order="8 1"
      for th in $order; do
        keep "$work/t/$mode-$who-reach-$th" "$(reach "$b" "$th")"
        keep "$work/t/$mode-$who-grid-$th" "$(grid_load "$b" "$th")"
        keep "$work/t/$mode-$who-batch-$th" "$(batch10 "$b" "$th")"
        keep "$work/t/$mode-$who-demo20-$th" "$(batch20 "$b" "$th")"
      done
      startup "$b" >>"$work/t/$mode-$who-start"
    done
    [ $mode = busy ] && stop_busy
  done
  for K in 1 2 4; do batch_k "$new" $K >>"$work/t/split-$K"; done
  echo "   round $r done ($((SECONDS - t_start)) s)"
done
echo "   load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== Results unchanged"
same=same
for th in 1 8; do
  for f in "$work/dem/report-$th.csv"; do [ -f "$f" ] || same="DIFFERENT (no report for $th threads)"; done
done
if [ "$same" = same ] && ! cmp -s "$work/dem/report-1.csv" "$work/dem/report-8.csv"; then
  same="DIFFERENT (first: $(diff "$work/dem/report-1.csv" "$work/dem/report-8.csv" | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-160))"
fi
echo "   NEW batch report over DEMO.DEM, 1 and 8 threads (the last round's): $same"
same=same
if [ ! -f "$work/demo/report20-1.csv" ] || [ ! -f "$work/demo/report20-8.csv" ]; then
  same="DIFFERENT (a report is missing)"
elif ! cmp -s "$work/demo/report20-1.csv" "$work/demo/report20-8.csv"; then
  same="DIFFERENT (first: $(diff "$work/demo/report20-1.csv" "$work/demo/report20-8.csv" | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-160))"
fi
echo "   NEW batch report of the 20 demo flights, 1 and 8 threads (the last round's): $same"
# The flight lines of the split runs' reports, sorted, against those of the single run.
flight_lines() { cat "$@" 2>/dev/null | grep -e '\.ftr,' -e '\.igc,' | sort; }
flight_lines "$work/demo/k1/p1/report.csv" >"$work/split-1.txt"
for K in 2 4; do
  files=()
  for p in $(seq 1 $K); do files+=("$work/demo/k$K/p$p/report.csv"); done
  flight_lines "${files[@]}" >"$work/split-$K.txt"
  n=$(wc -l <"$work/split-$K.txt")
  r=same
  cmp -s "$work/split-1.txt" "$work/split-$K.txt" || r="DIFFERENT ($(diff "$work/split-1.txt" "$work/split-$K.txt" | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-160))"
  echo "   50 demo flights split $K ways: $n flight lines in the $K reports, against the single run's: $r"
done
echo
echo "== Rows (min and median of $rounds; ratios from the medians, 'min' ratios from the minima)"
# Speed of 8 threads against 1 from the wall times in column 1: "ratio (min ratio)".
speedup() {
  local f=$1
  echo "x$(ratio "$(med "$f-1-1")" "$(med "$f-8-1")") (min x$(ratio "$(mn "$f-1-1")" "$(mn "$f-8-1")"))"
}
cpu_ratio() {
  local f=$1
  [ -f "$f-1-2" ] && [ "$(head -1 "$f-1-2")" != "-" ] || { echo "-"; return; }
  ratio "$(med "$f-8-2")" "$(med "$f-1-2")"
}
row() {
  local mode=$1 what=$2 label=$3 unit=$4
  local fb=$work/t/$mode-base-$what fn=$work/t/$mode-new-$what
  local sn cn
  sn=$(ratio "$(med "$fn-1-1")" "$(med "$fn-8-1")")
  cn=$(cpu_ratio "$fn")
  printf '   %-44s BASE 1: %s %s, 8: %s %s: %s, CPU x%s | NEW 1: %s %s, 8: %s %s: %s, CPU x%s\n' "$label" \
    "$(med "$fb-1-1")" "$unit" "$(med "$fb-8-1")" "$unit" "$(speedup "$fb")" "$(cpu_ratio "$fb")" \
    "$(med "$fn-1-1")" "$unit" "$(med "$fn-8-1")" "$unit" "$(speedup "$fn")" "$cn"
  if [ "$mode" = busy ]; then
    printf '   %-44s goal NEW 8 >= 1.0x of 1: %s; CPU <= 1.5x: %s\n' "" "$(atleast "$sn" 1.0)" "$(atmost "$cn" 1.5)"
  else
    local q
    q=$(ratio "$(med "$fb-8-1")" "$(med "$fn-8-1")")
    printf '   %-44s NEW 8 threads against BASE 8 threads: x%s (min x%s), goal >= 0.9: %s\n' "" "$q" \
      "$(ratio "$(mn "$fb-8-1")" "$(mn "$fn-8-1")")" "$(atleast "$q" 0.9)"
  fi
}
# The batch's wall times less the start-up of its build.
for mode in quiet busy; do
  for who in base new; do
    s=$(mn "$work/t/$mode-$who-start")
    for th in 1 8; do
      for what in batch demo20; do
        awk -v s="$s" '{printf "%.4f\n", $1 - s}' "$work/t/$mode-$who-$what-$th-1" >"$work/t/$mode-$who-${what}net-$th-1"
        cp "$work/t/$mode-$who-$what-$th-2" "$work/t/$mode-$who-${what}net-$th-2"
      done
    done
  done
done
d1=$(med "$work/t/quiet-new-reach-1-3")
d8=$(med "$work/t/quiet-new-reach-8-3")
rd=$(ratio "$d1" "$d8")
printf '   %-44s BASE 1: %s ms, 8: %s ms: x%s | NEW 1: %s ms, 8: %s ms: x%s (min x%s), goal >= 4: %s\n' \
  "reach direct pass, 8 vs 1, quiet" "$(med "$work/t/quiet-base-reach-1-3")" "$(med "$work/t/quiet-base-reach-8-3")" \
  "$(ratio "$(med "$work/t/quiet-base-reach-1-3")" "$(med "$work/t/quiet-base-reach-8-3")")" "$d1" "$d8" "$rd" \
  "$(ratio "$(mn "$work/t/quiet-new-reach-1-3")" "$(mn "$work/t/quiet-new-reach-8-3")")" "$(atleast "$rd" 4)"
for mode in quiet busy; do
  if [ $mode = quiet ]; then echo "   -- the machine as it is"; else echo "   -- with 8 busy processes"; fi
  row "$mode" reach "whole reach computation" ms
  row "$mode" grid "DEM grid load" s
  row "$mode" batchnet "batch of 10 flights over DEMO.DEM" s
  row "$mode" demo20net "batch of 20 demo flights" s
done
s1=$(mn "$work/t/quiet-new-start")
f1=""
for K in 1 2 4; do
  t=$(med "$work/t/split-$K")
  fs=$(awk -v t="$t" -v s="$s1" 'BEGIN {printf "%.1f", 50 / (t - s)}')
  [ $K = 1 ] && f1=$fs
  printf '   %-44s %s s, %s flights/s: x%s against one run\n' "50 demo flights in $K batch run(s) at once" "$t" "$fs" "$(ratio "$fs" "$f1")"
done
