#!/usr/bin/env bash
# What a run costs before it does its work, side by side: the program before a change (BASE, the build
# folder of an earlier commit; only its app/rangeguard is needed) and after it (NEW, default build/),
# interleaved round by round, whole processes measured from their rusage (wait4, to the microsecond):
# wall time, CPU time (user + system) and peak memory (maximum resident set), the median of ROUNDS rounds
# (default 7).
#
#   rangeguard --version          start-up alone
#   batch -B, one flight          the demo's IGC flight behind the ridge, its landscape, fields and airspace
#   batch -B, the demo            the demo's two flights with -geojson, as ./demo.sh runs them
#
# None of these runs downloads anything (Auto_Update_Data=0 in the demo's settings). Goal: NEW within
# 10 % of BASE in CPU time and peak memory on each row (NEW / BASE <= 1.10). It also prints how many
# shared libraries each program maps at start (the loader's "calling init" lines of a --version run
# under LD_DEBUG=libs, and the lines of ldd), and whether a --version run of NEW maps libcurl.
# The machine may be shared with other work: the ratios of the medians count, not the times.
#
# Usage: bench/startup_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
# BASE_BUILD, e.g. commit 4cfedea (before the downloads were made in process):
#   git worktree add --detach ../base 4cfedea &&
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#   cmake --build ../base/build --target rangeguard
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
base=$(cd "${1:?usage: bench/startup_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]}" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-7}
for b in "$base" "$new"; do
  [ -x "$b/app/rangeguard" ] || { echo "missing $b/app/rangeguard (build it first)"; exit 2; }
done
[ -x "$new/tools/rgdemo/rgdemo" ] || { echo "missing $new/tools/rgdemo/rgdemo"; exit 2; }
command -v python3 >/dev/null || { echo "missing python3"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rg-startup-rows.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"  # the programs' own files (log, timing file) go there
export LANG=C LC_ALL=C

"$new/tools/rgdemo/rgdemo" "$work/demo" >/dev/null
demo=$work/demo
printf 'save %s\n' "$work/report.csv" >"$work/answers.txt"

# One measured run: BUILD TAG ROW ARGS...; appends "wall cpu maxrss_kb" to t/ROW-TAG.
measure() {
  local b=$1 tag=$2 row=$3
  shift 3
  rm -f "$work/report.csv" "$demo"/flights/*_SUMMARY.txt "$demo"/flights/*.geojson
  env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$demo/wine" RANGEGUARD_DIALOG_SCRIPT="$work/answers.txt" \
    python3 -c '
import os, sys, time
null = [(os.POSIX_SPAWN_OPEN, fd, "/dev/null", os.O_RDWR, 0) for fd in (0, 1, 2)]
t0 = time.monotonic()
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ, file_actions=null)
_, status, ru = os.wait4(pid, 0)
print("%.4f %.4f %d" % (time.monotonic() - t0, ru.ru_utime + ru.ru_stime, ru.ru_maxrss))
' "$b/app/rangeguard" "$@" >>"$work/t/$row-$tag"
}
# The median of column K of a file.
median() { awk -v k="$2" '{print $k}' "$1" | sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
goal() { awk -v r="$1" 'BEGIN {print (r != "-" && r + 0 <= 1.10) ? "met" : "NOT met"}'; }

echo "== $rounds rounds, BASE $base, NEW $new"
echo "   load at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
mkdir -p "$work/t"
for r in $(seq 1 "$rounds"); do
  for who in base new; do
    b=$base
    [ $who = new ] && b=$new
    measure "$b" "$who" version --version
    measure "$b" "$who" one -B -I "$demo/Rangeguard.ini" "$demo/flights/behind_the_ridge.igc"
    measure "$b" "$who" demo -B -geojson -I "$demo/Rangeguard.ini" "$demo/flights/local_flight.ftr" \
      "$demo/flights/behind_the_ridge.igc"
  done
done
echo "   load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== Shared libraries mapped at start"
for who in base new; do
  b=$base
  [ $who = new ] && b=$new
  inits=$(LD_DEBUG=libs "$b/app/rangeguard" --version 2>&1 >/dev/null | grep -c 'calling init:' || true)
  listed=$(ldd "$b/app/rangeguard" | wc -l)
  curl=$(LD_DEBUG=libs "$b/app/rangeguard" --version 2>&1 >/dev/null | grep -c 'libcurl' || true)
  printf '   %-4s %3d initialised at start (LD_DEBUG=libs), %3d lines of ldd, libcurl named %d times\n' \
    "$(echo $who | tr a-z A-Z)" "$inits" "$listed" "$curl"
done

echo
echo "== Rows (medians of $rounds; NEW / BASE, goal <= 1.10 for CPU and peak memory)"
row() {
  local name=$1 key=$2 bw bc bm nw nc nm rc rm
  bw=$(median "$work/t/$key-base" 1); bc=$(median "$work/t/$key-base" 2); bm=$(median "$work/t/$key-base" 3)
  nw=$(median "$work/t/$key-new" 1); nc=$(median "$work/t/$key-new" 2); nm=$(median "$work/t/$key-new" 3)
  rc=$(ratio "$nc" "$bc")
  rm=$(ratio "$nm" "$bm")
  printf '   %-22s wall BASE %7.4f s NEW %7.4f s x%s | CPU BASE %7.4f s NEW %7.4f s x%s %s | peak memory BASE %6d kB NEW %6d kB x%s %s\n' \
    "$name" "$bw" "$nw" "$(ratio "$nw" "$bw")" "$bc" "$nc" "$rc" "$(goal "$rc")" "$bm" "$nm" "$rm" "$(goal "$rm")"
}
row "rangeguard --version" version
row "batch -B, one flight" one
row "batch -B, the demo" demo
