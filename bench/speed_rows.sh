#!/usr/bin/env bash
# The load rows side by side in one run: the program before a change (BASE, the build folder of an
# earlier commit) and after it (NEW, default build/), interleaved round by round, each row against its
# goal. The machine may be shared with other work: the ratios count, not the times.
#
#   batch -B, 50 demo flights             whole processes, start-up (rangeguard -help) subtracted;
#                                         flights per second NEW / BASE (no goal: a large archive is
#                                         split among several runs, bench/busy_rows.sh)
#   batch -B, 10 flights over DEMO.DEM    the same, goal >= 3
#   DEMO.DEM grid load (90 m cells)       the resampling as the loader times it (rgprobe terrain-load,
#                                         whole grid): BASE / NEW on 1 thread, goal >= 2.5; BASE / NEW
#                                         on 8 threads, goal >= 5
#   reach direct pass, 1 -> 8 threads     the direct-glide passes of one reach computation at every
#                                         grid step (bench_reach: highest fix of DEMO.IGC over DEMO.DEM,
#                                         and 1200 m over flat ground), time on 1 thread / on N
#                                         threads, goal >= 5 for 8; the table for 1, 2, 4, 8 threads
#
# The 8-thread figures are also taken with OMP_WAIT_POLICY=passive ("8p"): in a BASE build from before
# the one thread team an OMP_ variable put the passes on the OpenMP runtime's threads; in NEW it
# changes nothing.
#
# It also checks that nothing changed: the reach arrays and check results of NEW are byte for byte the
# same for 1, 2 and 8 threads; and it compares BASE with NEW (batch reports, summaries, reach arrays,
# check results), naming the first difference, since a BASE from before a change of results differs
# on purpose. RG_SPEED_KEEP=DIR keeps the outputs of both under DIR.
#
# Usage: bench/speed_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
# BASE_BUILD, e.g. from a worktree of main: git worktree add --detach ../base main &&
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build ../base/build
# The rows over DEMO.DEM need the sample files (tests/data, or RANGEGUARD_TEST_DATA).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/rows_lib.sh"
have_data=0
[ -f "$data/dem/DEMO.DEM" ] && [ -f "$data/igc/DEMO.IGC" ] && have_data=1

[ -d "$data" ] && data=$(cd "$data" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rg-speed-rows.XXXXXX")
if [ -n "${RG_SPEED_KEEP:-}" ]; then
  trap 'mkdir -p "$RG_SPEED_KEEP" && cp -r "$work"/. "$RG_SPEED_KEEP"/ && rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"  # the programs' own files (log, timing file) go there
now() { echo "$EPOCHREALTIME"; }

# The demo landscape and its two flights, 25 copies of each; settings of the demo.
echo "== Preparing the flights in $work"
"$new/tools/rgdemo/rgdemo" "$work/demo" >/dev/null
mkdir -p "$work/demo/b50"
for k in $(seq 1 25); do
  cp "$work/demo/flights/local_flight.ftr" "$work/demo/b50/f${k}_local.ftr"
  cp "$work/demo/flights/behind_the_ridge.igc" "$work/demo/b50/f${k}_ridge.igc"
done
if [ $have_data = 1 ]; then
  dem_flights "$work/dem"
  dem_settings "$work/dem/Rangeguard.ini"
fi
# Files older than two seconds: the loader keeps only grids that were not being written.
sleep 2.5

# One batch run: BUILD DIR FLIGHT-FOLDER; prints its wall time in seconds; keeps the report and the
# summaries under DIR/out-TAG.
batch() {
  local b=$1 d=$2 fl=$3 tag=$4 t0 t1
  printf 'save %s\n' "$d/report.csv" >"$d/answers.txt"
  rm -f "$d/report.csv" "$d/$fl"/*_SUMMARY.txt
  t0=$(now)
  (cd "$d" && batch_run "$b" "$d/wine" "$d/answers.txt" "$d/Rangeguard.ini" "$fl"/* >"$d/console-$tag.txt" 2>&1) || true
  t1=$(now)
  rm -rf "$d/out-$tag" && mkdir -p "$d/out-$tag"
  cp "$d/report.csv" "$d/$fl"/*_SUMMARY.txt "$d/out-$tag/" 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}'
}
startup() {
  local b=$1 t0 t1
  t0=$(now)
  "$b/app/rangeguard" -help >/dev/null 2>&1 || true
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}'
}
# Seconds of the DEMO.DEM resampling onto 90 m cells: BUILD [THREADS].
grid() { grid_load "$@" | cut -d' ' -f1; }
# Milliseconds of the direct passes (steps 8, 4, 2) of one reach computation: BUILD SCENE THREADS.
reach_direct() {
  RANGEGUARD_TEST_DATA=$data "$1/bench/bench_reach" --benchmark_filter="BM_Reach$2/$3/" --benchmark_min_time=0.05 \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 == "name" {for (k = 1; k <= NF; ++k) c[$k] = k; next}
             $1 ~ /^"BM_/ && c["\"dir8_ms\""] {print $c["\"dir8_ms\""] + $c["\"dir4_ms\""] + $c["\"dir2_ms\""]}'
}

echo "== $rounds rounds, BASE $base, NEW $new"
echo "   load at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
mkdir -p "$work/t"
scenes="Flat"
[ $have_data = 1 ] && scenes="AlpineDemo Flat"
for r in $(seq 1 "$rounds"); do
  for who in base new; do
    b=$base; [ $who = new ] && b=$new
    startup "$b" >>"$work/t/start-$who"
    batch "$b" "$work/demo" b50 "$who" >>"$work/t/b50-$who"
    if [ $have_data = 1 ]; then
      batch "$b" "$work/dem" b10 "$who" >>"$work/t/b10-$who"
      grid "$b" >>"$work/t/grid1-$who"
      [ $who = new ] && grid "$b" 8 >>"$work/t/grid8-$who"
      [ $who = new ] && OMP_WAIT_POLICY=passive grid "$b" 8 >>"$work/t/grid8p-$who"
    fi
    for s in $scenes; do
      for th in 1 2 4 8; do reach_direct "$b" "$s" "$th" >>"$work/t/reach-$s-$th-$who"; done
      OMP_WAIT_POLICY=passive reach_direct "$b" "$s" 8 >>"$work/t/reach-$s-8p-$who"
    done
  done
  echo "   round $r done"
done
echo "   load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== Results unchanged"
# "same", or how many files differ with the first differing line of the first such file.
same_out() {
  local a=$1 b=$2 n f first=""
  n=0
  for f in $(cd "$a" && ls) $(cd "$b" && ls); do
    if ! cmp -s "$a/$f" "$b/$f"; then
      n=$((n + 1))
      [ -z "$first" ] && first="$f: $(diff "$a/$f" "$b/$f" 2>&1 | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-160)"
    fi
  done
  [ "$n" = 0 ] && echo "same" || echo "DIFFERENT ($((n / 2 + n % 2)) file(s); first: $first)"
}
echo "   batch of 50 demo flights, report and summaries BASE vs NEW: $(same_out "$work/demo/out-base" "$work/demo/out-new")"
[ $have_data = 1 ] && echo "   batch of 10 flights over DEMO.DEM, report and summaries BASE vs NEW: $(same_out "$work/dem/out-base" "$work/dem/out-new")"
if [ $have_data = 1 ]; then
  declare -A sum
  for who in base new; do
    b=$base; [ $who = new ] && b=$new
    for th in 1 2 8; do
      sum[$who/$th]=$("$b/tools/rgprobe/rgprobe" reach "$data/dem/DEMO.DEM" "$data/igc/DEMO.IGC" 3661 --threads "$th" 2>/dev/null | awk '$1 == "checksum" {print $2}')
      "$b/tools/rgprobe/rgprobe" check "$data/dem/DEMO.DEM" "$data/igc/DEMO.IGC" "$data/cup/DEMO_points.cup" \
        --threads "$th" >"$work/check-$who-$th.txt" 2>/dev/null || true
    done
  done
  eq() { [ "$1" = "$2" ] && [ -n "$1" ] && echo same || echo DIFFERENT; }
  r=same
  for th in 2 8; do [ "$(eq "${sum[new/1]}" "${sum[new/$th]}")" = same ] || r=DIFFERENT; done
  echo "   NEW reach arrays (checksum) 1, 2, 8 threads: $r (${sum[new/1]} ${sum[new/2]} ${sum[new/8]})"
  r=same
  for th in 2 8; do cmp -s "$work/check-new-1.txt" "$work/check-new-$th.txt" || r=DIFFERENT; done
  echo "   NEW check output 1, 2, 8 threads: $r"
  r=same
  for th in 2 8; do [ "$(eq "${sum[base/1]}" "${sum[base/$th]}")" = same ] || r=DIFFERENT; done
  echo "   BASE reach arrays 1, 2, 8 threads: $r; BASE vs NEW: $(eq "${sum[base/1]}" "${sum[new/1]}")"
  c=$(cmp -s "$work/check-base-1.txt" "$work/check-new-1.txt" && echo same ||
    echo "DIFFERENT (first: $(diff "$work/check-base-1.txt" "$work/check-new-1.txt" | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-160))")
  echo "   check output BASE vs NEW: $c"
fi
echo
echo "== Rows (min and median of $rounds; ratios from the medians, min ratio from the mins)"
st_base=$(stats <"$work/t/start-base" | cut -d' ' -f1)
st_new=$(stats <"$work/t/start-new" | cut -d' ' -f1)
echo "   start-up (rangeguard -help): BASE ${st_base}s NEW ${st_new}s (min), subtracted from each batch"
batch_row() {
  local name=$1 key=$2 n=$3 goal=${4:-3}
  read -r bmin bmed < <(stats <"$work/t/$key-base")
  read -r nmin nmed < <(stats <"$work/t/$key-new")
  local fb fn fbm fnm rm rmin
  fb=$(awk -v t="$bmed" -v s="$st_base" -v n="$n" 'BEGIN {printf "%.2f", n / (t - s)}')
  fn=$(awk -v t="$nmed" -v s="$st_new" -v n="$n" 'BEGIN {printf "%.2f", n / (t - s)}')
  fbm=$(awk -v t="$bmin" -v s="$st_base" -v n="$n" 'BEGIN {printf "%.2f", n / (t - s)}')
  fnm=$(awk -v t="$nmin" -v s="$st_new" -v n="$n" 'BEGIN {printf "%.2f", n / (t - s)}')
  rm=$(ratio "$fn" "$fb")
  rmin=$(ratio "$fnm" "$fbm")
  local g="goal >= $goal: $(atleast "$rm" "$goal")"
  [ "$goal" = none ] && g="no goal (split among runs: bench/busy_rows.sh)"
  printf '   %-38s BASE %s s (min) %s s (median), NEW %s s / %s s; flights/s %s -> %s: x%s (min x%s), %s\n' \
    "$name" "$bmin" "$bmed" "$nmin" "$nmed" "$fb" "$fn" "$rm" "$rmin" "$g"
}
batch_row "batch -B, 50 demo flights" b50 50 none
if [ $have_data = 1 ]; then
  batch_row "batch -B, 10 flights over DEMO.DEM" b10 10
  read -r gbmin gbmed < <(stats <"$work/t/grid1-base")
  read -r g1min g1med < <(stats <"$work/t/grid1-new")
  read -r g8min g8med < <(stats <"$work/t/grid8-new")
  r1=$(ratio "$gbmed" "$g1med")
  r8=$(ratio "$gbmed" "$g8med")
  printf '   %-38s BASE %s s / %s s, NEW 1 thread %s s / %s s: x%s (min x%s), goal >= 2.5: %s\n' \
    "DEMO.DEM grid load, 1 thread" "$gbmin" "$gbmed" "$g1min" "$g1med" "$r1" "$(ratio "$gbmin" "$g1min")" "$(atleast "$r1" 2.5)"
  printf '   %-38s NEW 8 threads %s s / %s s: x%s (min x%s), goal >= 5: %s\n' \
    "DEMO.DEM grid load, 8 threads" "$g8min" "$g8med" "$r8" "$(ratio "$gbmin" "$g8min")" "$(atleast "$r8" 5)"
  read -r gpmin gpmed < <(stats <"$work/t/grid8p-new")
  rp=$(ratio "$gbmed" "$gpmed")
  printf '   %-38s NEW 8 threads %s s / %s s: x%s (min x%s), goal >= 5: %s\n' \
    "DEMO.DEM grid load, 8p" "$gpmin" "$gpmed" "$rp" "$(ratio "$gbmin" "$gpmin")" "$(atleast "$rp" 5)"
fi
for s in $scenes; do
  for who in base new; do
    read -r m1 d1 < <(stats <"$work/t/reach-$s-1-$who")
    line=""
    for th in 1 2 4 8 8p; do
      read -r m md < <(stats <"$work/t/reach-$s-$th-$who")
      line+=$(printf '%s: %s ms x%s   ' "$th" "$md" "$(ratio "$d1" "$md")")
    done
    r8=$(ratio "$d1" "$(stats <"$work/t/reach-$s-8-$who" | cut -d' ' -f2)")
    r8p=$(ratio "$d1" "$(stats <"$work/t/reach-$s-8p-$who" | cut -d' ' -f2)")
    goal=""
    [ $who = new ] && goal=", goal >= 5 for 8: $(atleast "$r8" 5) (8p: $(atleast "$r8p" 5))"
    printf '   reach direct pass, %-10s %-4s %s%s\n' "$s" "$(echo $who | tr a-z A-Z)" "$line" "$goal"
  done
done
