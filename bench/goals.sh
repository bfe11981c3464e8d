#!/usr/bin/env bash
# Every row of the speed goals in one run, each against its goal:
#   IGC read against gpsbabel (whole processes)        bench_igc_read           goal >= 10x
#   .ftr read of a damaged track                       bench_ftr_read           goal < 1 ms, one summary line
#   batch -B, grid load, reach direct pass 1 -> 8      bench/speed_rows.sh      goals in that script
#   8 threads against 1, quiet and beside 8 busy        bench/busy_rows.sh       goals in that script
#   processes; a batch split among K runs
# The batch, grid and thread rows compare the program before a change (BASE, the build folder of an earlier
# commit) with this one (NEW, default build/), interleaved; the machine may be shared, so the ratios
# count. Prints `uptime` first and last.
#
# Usage: bench/goals.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
base=${1:?usage: bench/goals.sh BASE_BUILD [NEW_BUILD [ROUNDS]]}
new=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-5}
echo "== load: $(uptime)"
echo "== IGC read against gpsbabel"
"$new/bench/bench_igc_read" --benchmark_filter='Vs|vs|gpsbabel' 2>&1 | grep -v '^\*\*\*' || true
echo "== damaged .ftr read"
# (each read also puts its one warning on standard error: 2000 reads, 2000 such lines, left out here)
"$new/bench/bench_ftr_read" 2>&1 | grep -v -e '^\*\*\*' -e '^Rangeguard: warning: damaged.ftr' || true
echo "== batch, grid load, reach"
"$here/bench/speed_rows.sh" "$base" "$new" "$rounds"
echo "== threads: 8 against 1, quiet and busy; batch split among runs"
"$here/bench/busy_rows.sh" "$base" "$new" "$rounds"
echo "== load: $(uptime)"
