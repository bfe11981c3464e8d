#!/usr/bin/env bash
# A pilot's first reach side by side in one run: the program before a change (BASE, the build folder
# of an earlier commit) and after it (NEW, default build/), interleaved round by round. Each
# computation runs alone in a new process (bench_reach's BM_FirstReach*: nothing computed before in
# the process, the allocation of the arrays included), on 1 and on 8 threads (or the counts given):
#
#   demo      the highest fix of DEMO.IGC over DEMO.DEM, the start-up window of 1121 cells
#   condor    a generated landscape of Condor's size (4000 x 4000 cells of 90 m, ridges and valleys),
#             a glider over its middle at 3000 m with a glide ratio of 40, the same window
#
# It prints the medians of the wall and the CPU time (user + system) of each, NEW / BASE on one thread
# (goal <= 0.6), 1 thread / 8 threads inside each build (goal >= 3), the medians of each part's wall
# time (the candidate pass with the arrays' pages, the direct-glide passes, the neighbour passes, the
# refinements, the heights; inside the neighbour passes the listing and packing, the sweeps proper and
# the self-checks, where the build tells them), the serial share of the computation on one thread (the
# sweeps and the self-checks, which run on the calling thread alone) with the most that share allows
# the last thread count (Amdahl: 1 / (s + (1 - s) / n)), whether the checksum of the cell arrays and
# links is the same in every run of both builds, and the machine's load average before and after. The machine may be shared with
# other work: wall times on 8 threads then say how many cores were free more than what the code can
# do; the CPU times and the ratios of one run count.
#
# Usage: bench/first_reach_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS [THREADS]]]   (ROUNDS default 12;
# THREADS the thread counts, default "1 8": on a machine that other work keeps busy, e.g. "1 2 8"
# shows what the cores left free give; the ratio inside a build is of the first and the last)
# BASE_BUILD, e.g. from a worktree of main: git worktree add --detach ../base main &&
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#   cmake --build ../base/build --target bench_reach
# The demo rows need the sample files (tests/data, or RANGEGUARD_TEST_DATA); without them they are
# left out, said so.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
base=$(cd "${1:?usage: bench/first_reach_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]}" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-12}
threads=${4:-1 8}
first_n=${threads%% *}
last_n=${threads##* }
data=${RANGEGUARD_TEST_DATA:-$here/tests/data}
for b in "$base" "$new"; do
  [ -x "$b/bench/bench_reach" ] || { echo "missing $b/bench/bench_reach (build it first)"; exit 2; }
done
cases="condor"
if [ -f "$data/dem/DEMO.DEM" ] && [ -f "$data/igc/DEMO.IGC" ]; then
  cases="demo condor"
else
  echo "(no sample files in $data: the demo rows are left out)"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/rg-first-reach.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"  # the engine's own files (timing file) go there

# One process: BUILD CASE THREADS -> "wall_ms cpu_ms checksum cand_ms direct_ms neighbour_ms refine_ms
# heights_ms listing_ms sweeps_ms check_ms" appended to its row file (nan for a part the build does not
# tell).
one() {
  local build=$1 case=$2 nth=$3 name
  case $case in demo) name=BM_FirstReachDemo ;; *) name=BM_FirstReachCondor ;; esac
  RANGEGUARD_TEST_DATA=$data "$build/bench/bench_reach" --benchmark_filter="^$name/$nth/" \
    --benchmark_out="$work/out.json" >/dev/null 2>&1 || true
  awk -F': ' '
    /"real_time"/ {gsub(/,/, "", $2); w = $2}
    /"cpu_time"/ {gsub(/,/, "", $2); c = $2}
    /"sum32"/ {gsub(/,/, "", $2); s = sprintf("%.0f", $2)}
    /"cand_ms"/ {gsub(/,/, "", $2); ca = $2}
    /"dir[248]_ms"/ {gsub(/,/, "", $2); di += $2}
    /"nb[248]_ms"/ {gsub(/,/, "", $2); nb += $2}
    /"refine_ms"/ {gsub(/,/, "", $2); re = $2}
    /"agl_ms"/ {gsub(/,/, "", $2); ag = $2}
    /"list_ms"/ {gsub(/,/, "", $2); li = $2}
    /"sweep_ms"/ {gsub(/,/, "", $2); sw = $2}
    /"check_ms"/ {gsub(/,/, "", $2); ck = $2}
    END {
      if (li == "") li = "nan"; if (sw == "") sw = "nan"; if (ck == "") ck = "nan"
      if (w == "") print "nan nan none nan nan nan nan nan nan nan nan"; else print w, c, s, ca, di, nb, re, ag, li, sw, ck}' "$work/out.json"
}
# The median of column COL of a file.
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR] = $1} END {if (NR == 0) {print "nan"; exit} print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b + 0 > 0 && a ~ /^[0-9.e+-]+$/) printf "%.2f", a / b; else print "-"}'; }
verdict() { awk -v r="$1" -v g="$2" -v op="$3" 'BEGIN {ok = (r ~ /^[0-9.]+$/) && (op == "le" ? r + 0 <= g + 0 : r + 0 >= g + 0); print ok ? "met" : "NOT met"}'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
for r in $(seq 1 "$rounds"); do
  for c in $cases; do
    for nth in $threads; do
      one "$base" "$c" "$nth" >>"$work/base_${c}_$nth"
      one "$new" "$c" "$nth" >>"$work/new_${c}_$nth"
    done
  done
  echo "round $r of $rounds done"
done

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
echo
echo "== First reach of a process, medians of $rounds runs (ms): wall / CPU (user + system)"
printf '%-8s %-3s %18s %18s %14s %14s\n' case thr BASE NEW "NEW/BASE wall" "NEW/BASE cpu"
for c in $cases; do
  for nth in $threads; do
    bw=$(median "$work/base_${c}_$nth" 1); bc=$(median "$work/base_${c}_$nth" 2)
    nw=$(median "$work/new_${c}_$nth" 1); nc=$(median "$work/new_${c}_$nth" 2)
    rw=$(ratio "$nw" "$bw"); rc=$(ratio "$nc" "$bc")
    goal="-"
    [ "$nth" = 1 ] && goal=$(verdict "$rw" 0.6 le)
    printf '%-8s %-3s %8.1f / %7.1f %8.1f / %7.1f %8s (%s) %8s\n' "$c" "$nth" "$bw" "$bc" "$nw" "$nc" "$rw" "$goal" "$rc"
  done
done
echo
echo "== $first_n thread(s) / $last_n threads inside a build, wall medians (goal >= 3 for 1 / 8)"
for c in $cases; do
  for b in base new; do
    s=$(ratio "$(median "$work/${b}_${c}_$first_n" 1)" "$(median "$work/${b}_${c}_$last_n" 1)")
    printf '%-8s %-5s %6s (%s)\n' "$c" "$b" "$s" "$(verdict "$s" 3 ge)"
  done
done
echo
echo "== Parts of the first reach, wall medians (ms): candidates (pages included), direct glides,"
echo "   neighbour passes, refinements, heights; inside the neighbour passes: listing and packing,"
echo "   sweeps proper, self-checks (nan: the build does not tell them)"
printf '%-8s %-3s %-5s %7s %7s %7s %7s %7s | %7s %7s %7s\n' case thr build cand direct neighb refine heights listing sweeps check
for c in $cases; do
  for nth in $threads; do
    for b in base new; do
      printf '%-8s %-3s %-5s' "$c" "$nth" "$b"
      for col in 4 5 6 7 8; do printf ' %7.1f' "$(median "$work/${b}_${c}_$nth" "$col")"; done
      printf ' |'
      for col in 9 10 11; do printf ' %7.1f' "$(median "$work/${b}_${c}_$nth" "$col")"; done
      echo
    done
  done
done
echo
echo "== Serial share on $first_n thread(s): (sweeps + self-checks) / wall, medians of the runs' shares,"
echo "   and the most $last_n threads can give with that share (Amdahl)"
for c in $cases; do
  for b in base new; do
    awk -v n="$last_n" '$10 ~ /^[0-9.e+-]+$/ && $1 + 0 > 0 {print ($10 + $11) / $1}' "$work/${b}_${c}_$first_n" | sort -g |
      awk -v n="$last_n" -v c="$c" -v b="$b" '{v[NR] = $1}
        END {if (NR == 0) {printf "%-8s %-5s -\n", c, b; exit}
             s = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
             printf "%-8s %-5s share %.2f, bound %.2fx\n", c, b, s, 1 / (s + (1 - s) / n)}'
  done
done
echo
echo "== Checksums of the cell arrays and links"
for c in $cases; do
  sums=$(cat "$work"/base_"${c}"_* "$work"/new_"${c}"_* | awk '{print $3}' | sort -u)
  if [ "$(echo "$sums" | wc -l)" = 1 ] && [ "$sums" != none ]; then
    echo "$c: the same in every run ($sums)"
  else
    echo "$c: DIFFERENT: $(echo "$sums" | tr '\n' ' ')"
  fi
done
