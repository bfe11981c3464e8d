#!/usr/bin/env bash
# What a batch run costs per flight, side by side in one run: the program before a change (BASE, the
# build folder of an earlier commit) and after it (NEW, default build/), copies of DEMO.IGC over
# DEMO.DEM (sample files: tests/data, or RANGEGUARD_TEST_DATA), one thread, whole processes.
#
#   peak memory          the peak resident size of batches of 1, 20 and 400 flights (getrusage of
#                        the child); goal for NEW: 400 flights <= 1.1 x 20 flights
#   CPU per flight       user + system time of a 20-flight batch less that of a 1-flight batch, over
#                        19, rounds interleaved, medians (and the whole batch's over 20)
#   system calls         per flight of a 20-flight batch (strace -c -f, less a 1-flight batch, over 19):
#                        all, write, stat (stat, lstat, newfstatat, statx), openat
#
# It also checks that nothing changed: the reports, summaries and logs (times masked) of NEW are byte
# for byte those of BASE, naming the first difference. RG_BATCH_KEEP=DIR keeps the runs' files.
#
# Usage: bench/batch_rows.sh BASE_BUILD [NEW_BUILD [ROUNDS]]
# BASE_BUILD, e.g. from the commit before: git archive BASE | tar -x -C ../base &&
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#   cmake --build ../base/build --target rangeguard
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
default_rounds=7
work_name=rg-batch-rows
# shellcheck source=bench/batch_lib.sh
. "$here/bench/batch_lib.sh"

# The flights: folder f<N> with N copies of DEMO.IGC; the settings of the demo over DEMO.DEM, one thread.
for n in 1 20 400; do
  mkdir -p "$work/f$n"
  for k in $(seq 1 "$n"); do cp "$data/igc/DEMO.IGC" "$work/f$n/d$k.igc"; done
done
mkdir -p "$work/wine"
printf '%s\n' "Version_Number=4120" "Units=Metric" "Auto L/D=0" "Auto_Update_Data=0" "Write_Summary=1" \
  "Number_of_threads=1" "CupFile=$data/cup/DEMO_points.cup" "TrnFile=$data/dem/DEMO.DEM" \
  "AirspaceFile=$data/openair/DEMO.txt" "Check Airspace=1" "Show Airspace=1" >"$work/Rangeguard.ini"

# usage FILE COMMAND...: runs the command and writes the child's resource use to FILE: user + system
# seconds and peak KB (getrusage of the child, microseconds).
cat >"$work/usage.py" <<'PY'
import os, sys
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, ru = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    f.write("%.6f %d\n" % (ru.ru_utime + ru.ru_stime, ru.ru_maxrss))
sys.exit(os.waitstatus_to_exitcode(status))
PY
usage=(python3 "$work/usage.py")

# One batch run in a fresh folder: BUILD N DIR [WRAPPER...]; the report, log and summaries go to DIR.
batch() {
  local b=$1 n=$2 d=$3
  shift 3
  rm -rf "$d" && mkdir -p "$d/flights"
  cp "$work/f$n"/* "$d/flights/"
  printf 'save %s\n' "$d/report.csv" >"$d/answers.txt"
  (cd "$d" && env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$work/wine" LANG=C LC_ALL=C \
    RANGEGUARD_DIALOG_SCRIPT="$d/answers.txt" RANGEGUARD_DIALOG_LOG="$d/dialogs.log" \
    "$@" "$b/app/rangeguard" -B -I "$work/Rangeguard.ini" "$d"/flights/*.igc >"$d/console.txt" 2>&1) || true
}

echo "== Peak memory (MB, maximum resident size)"
printf '%-8s %10s %10s %10s %12s\n' build 1 20 400 "400/20"
for tag in base new; do
  b=$base
  [ $tag = new ] && b=$new
  row=()
  for n in 1 20 400; do
    batch "$b" "$n" "$work/mem-$tag-$n" "${usage[@]}" "$work/mem-$tag-$n.kb"
    row+=("$(awk '{printf "%.1f", $2 / 1024}' "$work/mem-$tag-$n.kb")")
  done
  printf '%-8s %10s %10s %10s %12s\n' "$tag" "${row[@]}" "$(ratio "${row[2]}" "${row[1]}")"
done
echo "goal: NEW 400/20 <= 1.1"

echo "== CPU per flight (user + system, s), $rounds rounds interleaved, medians"
for r in $(seq 1 "$rounds"); do
  for tag in base new; do
    b=$base
    [ $tag = new ] && b=$new
    for n in 1 20; do
      batch "$b" "$n" "$work/cpu-$tag-$n" "${usage[@]}" "$work/cpu.t"
      awk '{print $1}' "$work/cpu.t" >>"$work/cpu-$tag-$n.s"
    done
  done
done
printf '%-8s %12s %12s %16s %16s\n' build "1 flight" "20 flights" "per flight (20)" "per flight (Δ)"
declare -A pf
for tag in base new; do
  c1=$(median <"$work/cpu-$tag-1.s")
  c20=$(median <"$work/cpu-$tag-20.s")
  pf[$tag]=$(awk -v a="$c1" -v b="$c20" 'BEGIN {printf "%.4f", (b - a) / 19}')
  printf '%-8s %12s %12s %16s %16s\n' "$tag" "$c1" "$c20" "$(awk -v b="$c20" 'BEGIN {printf "%.4f", b / 20}')" "${pf[$tag]}"
done
echo "NEW / BASE per flight (Δ): $(ratio "${pf[new]}" "${pf[base]}")"

if command -v strace >/dev/null; then
  echo "== System calls per flight (strace -c -f; 20-flight batch less 1-flight batch, over 19)"
  printf '%-8s %8s %8s %8s %8s\n' build all write stat openat
  for tag in base new; do
    b=$base
    [ $tag = new ] && b=$new
    for n in 1 20; do batch "$b" "$n" "$work/sys-$tag-$n" strace -c -f -o "$work/sys-$tag-$n.txt"; done
    # The calls of a name list in a summary: NAMES FILE.
    calls() { awk -v names="$1" 'BEGIN {split(names, a, ","); for (k in a) want[a[k]] = 1}
      $NF in want && $4 ~ /^[0-9]+$/ {s += $4} $NF == "total" && names == "total" {s = $4}
      END {print s + 0}' "$2"; }
    row=()
    for names in total write stat,lstat,newfstatat,statx,fstatat64 openat; do
      a=$(calls "$names" "$work/sys-$tag-1.txt")
      z=$(calls "$names" "$work/sys-$tag-20.txt")
      row+=("$(awk -v a="$a" -v z="$z" 'BEGIN {printf "%.0f", (z - a) / 19}')")
    done
    printf '%-8s %8s %8s %8s %8s\n' "$tag" "${row[@]}"
  done
else
  echo "== System calls: strace missing, row skipped"
fi

echo "== Outputs of NEW against BASE (20 flights, in the same folder; log times masked)"
for tag in base new; do
  b=$base
  [ $tag = new ] && b=$new
  batch "$b" 20 "$work/cmp"
  rm -rf "$work/cmp-$tag" && mv "$work/cmp" "$work/cmp-$tag"
done
# Dates, the program's folder and the times the log gives (stopwatch lines) masked.
mask() { sed -E -e "s#$base/app#<prog>#g; s#$new/app#<prog>#g" \
  -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<date>/g' \
  -e 's/[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}/<date>/g' \
  -e 's/[0-9]+:[0-9]{2}:[0-9]{2}\.[0-9]+/<t>/g' -e '/^\|  longest path/{n;s/[0-9.]+/<t>/}' -e 's/^(\|  (CHECK_LOCAL|Computing time :|GEOGRA|copy_to_local)).*/\1 <t>/' -e 's/^(\|  DEM->UTM) [0-9.]+ (.*) [0-9.]+$/\1 <t> \2 <t>/' "$1"; }
same=1
for f in "$work/cmp-base"/*.csv "$work/cmp-base"/*.log "$work/cmp-base"/console.txt "$work/cmp-base"/flights/*; do
  g=${f/cmp-base/cmp-new}
  [ -f "$g" ] || { echo "missing in NEW: ${g#"$work"/}"; same=0; continue; }
  if ! cmp -s <(mask "$f") <(mask "$g"); then
    echo "differs: ${f#"$work"/}"; diff <(mask "$f") <(mask "$g") | head -6; same=0
  fi
done
[ $same = 1 ] && echo "identical: report, log, console, summaries"
