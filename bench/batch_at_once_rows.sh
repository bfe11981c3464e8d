#!/usr/bin/env bash
# A batch checking its flights several at once, side by side in one run: the program before a change
# (BASE, the build folder of an earlier commit) and after it (NEW, default build/), whole processes,
# 1 thread against 8 (the setting Number_of_threads), rounds interleaved, medians:
#
#   d20, d200, d400   20, 200 and 400 copies of DEMO.IGC over DEMO.DEM, its fields and airspace
#   mix         the public sample flights (tests/data/igc, each once; those DEMO.DEM does not cover are
#               not checked) over DEMO.DEM, twice over
#   dN          with RG_BATCH_LARGE=N (e.g. 1600): N copies of DEMO.IGC besides, its peak memory on 8
#               threads also given against d20's
#
# Each row gives the wall time, the CPU time (user + system of the child) and the peak memory of 1 and 8 threads, and
# 8 threads against 1 (wall: goal >= 5x for d200, >= 3x for d20, once the check runs several flights at
# once), and the peak memory of 400 flights against 20 on 8 threads (goal <= 1.1x). It also checks
# that nothing changed: the report, the log (times masked, and the lines that
# name the threads of the pass families), standard output, standard error and every summary of 8
# threads are byte for byte those of 1 thread, and NEW's those of BASE, naming the first difference.
# RG_BATCH_KEEP=DIR keeps the runs' files. RG_BATCH_SETS="d20 d200" runs only the sets named;
# RG_BATCH_BUSY=N runs the rounds beside N busy processes (one endless loop each, started and ended by
# this script): a loaded machine, where 8 threads asked must never be slower than one.
#
# Usage: bench/batch_at_once_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
default_rounds=3
work_name=rg-batch-at-once
# shellcheck source=bench/batch_lib.sh
. "$here/bench/batch_lib.sh"

# The flight sets.
large=${RG_BATCH_LARGE:-}
[ -z "$large" ] || [ "$large" -gt 0 ] 2>/dev/null || { echo "RG_BATCH_LARGE: a number of flights, not $large"; exit 2; }
for n in 20 200 400 $large; do
  mkdir -p "$work/set-d$n"
  for k in $(seq 1 "$n"); do cp "$data/igc/DEMO.IGC" "$work/set-d$n/d$(printf %03d "$k").igc"; done
done
mkdir -p "$work/set-mix"
for round in 1 2; do
  for f in "$data"/igc/*.igc "$data"/igc/*.IGC; do
    [ -f "$f" ] || continue
    cp "$f" "$work/set-mix/m${round}_$(basename "$f")"
  done
done
# shellcheck source=bench/at_once_lib.sh
. "$here/bench/at_once_lib.sh"

sets=${RG_BATCH_SETS:-"d20 d200 d400 mix${large:+ d$large}"}
busy=()
stop_busy() {
  local p
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
  busy=()
}
# Each busy loop also ends when this script does, however it ends.
for _ in $(seq 1 "${RG_BATCH_BUSY:-0}"); do
  bash -c 'while kill -0 "$PPID" 2>/dev/null; do :; done' &
  busy+=($!)
done
[ ${#busy[@]} -eq 0 ] || { echo "== beside ${#busy[@]} busy processes"; sleep 0.5; }
# shellcheck disable=SC2086
run_rounds $sets
stop_busy
# shellcheck disable=SC2086
print_rows $sets
echo "goals (NEW, wall 1/8): d200 >= 5, d20 >= 3"
for tag in base new; do
  [ -f "$work/peak-$tag-d400-8" ] && [ -f "$work/peak-$tag-d20-8" ] || continue
  echo "peak memory on 8 threads, d400 against d20 ($tag): $(ratio "$(median <"$work/peak-$tag-d400-8")" "$(median <"$work/peak-$tag-d20-8")") (goal <= 1.1)"
  [ -z "$large" ] || echo "peak memory on 8 threads, d$large against d20 ($tag): $(ratio "$(median <"$work/peak-$tag-d$large-8")" "$(median <"$work/peak-$tag-d20-8")")"
done
[ -f "$work/crashed" ] && echo "runs ended by a signal (their times are in the medians above): $(wc -l <"$work/crashed")"
# shellcheck disable=SC2086
print_same $sets
echo "== load: $(cut -d' ' -f1-3 /proc/loadavg)"
