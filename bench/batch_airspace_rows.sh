#!/usr/bin/env bash
# A batch whose airspace file is a large national one, side by side in one run: the program before a
# change (BASE, the build folder of an earlier commit) and after it (NEW, default build/), whole
# processes, 1 thread against 8 (the setting Number_of_threads), rounds interleaved, medians:
#
#   aus40   40 copies of DEMO.IGC over DEMO.DEM and its fields, the airspace file AirspaceAus-DAA.txt
#           (662 zones, all far from the flights): each flight's zones are chosen from the whole file
#   aus1    one copy: what the file costs a batch of one flight (its decoding and what is worked out
#           once from it for every flight)
#
# Each row gives the wall time, the CPU time (user + system of the child) and the peak memory of 1 and
# 8 threads, and 8 threads against 1. It also checks that nothing changed: the report, the log (times
# masked, and the lines that name the threads of the pass families), standard output, standard error
# and every summary of 8 threads are byte for byte those of 1 thread, and NEW's those of BASE.
# RG_BATCH_KEEP=DIR keeps the runs' files.
#
# Usage: bench/batch_airspace_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
default_rounds=3
work_name=rg-batch-airspace
# shellcheck source=bench/batch_lib.sh
. "$here/bench/batch_lib.sh"
airspace=$data/openair/AirspaceAus-DAA.txt
[ -f "$airspace" ] || { echo "missing sample file $airspace"; exit 2; }

# shellcheck source=bench/at_once_lib.sh
. "$here/bench/at_once_lib.sh"
mkdir -p "$work/set-aus40" "$work/set-aus1"
for k in $(seq 1 40); do cp "$data/igc/DEMO.IGC" "$work/set-aus40/d$(printf %03d "$k").igc"; done
cp "$data/igc/DEMO.IGC" "$work/set-aus1/d001.igc"

run_rounds aus1 aus40
print_rows aus1 aus40
[ -f "$work/crashed" ] && echo "runs ended by a signal (their times are in the medians above): $(wc -l <"$work/crashed")"
print_same aus1 aus40
echo "== load: $(cut -d' ' -f1-3 /proc/loadavg)"
