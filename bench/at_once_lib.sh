# shellcheck shell=bash disable=SC2154  # base, new, rounds, data, work and the statistics come from bench/batch_lib.sh
# The runs of a batch at 1 and 8 threads, side by side for two builds, shared by
# bench/batch_at_once_rows.sh and bench/batch_airspace_rows.sh. Sourced after bench/batch_lib.sh (base,
# new, rounds, data, work, median, ratio). `airspace`: the airspace file the runs' settings name
# (default the sample DEMO.txt). Each flight set SET is a folder $work/set-SET made by the script.

airspace=${airspace:-$data/openair/DEMO.txt}
mkdir -p "$work/wine"

# usage FILE COMMAND...: runs the command and writes to FILE its wall seconds, the child's user + system
# seconds, peak KB and exit status (negative: the signal that ended it).
cat >"$work/usage.py" <<'PY'
import os, sys, time
t0 = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, ru = os.wait4(pid, 0)
wall = time.monotonic() - t0
with open(sys.argv[1], "w") as f:
    f.write("%.6f %.6f %d %d\n" % (wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss, os.waitstatus_to_exitcode(status)))
sys.exit(os.waitstatus_to_exitcode(status))
PY

# One batch run in a fresh folder: BUILD SET THREADS DIR; the report, log, summaries, standard output
# and error go to DIR, the resource use to DIR/usage.
batch() {
  local b=$1 set=$2 th=$3 d=$4
  rm -rf "$d" && mkdir -p "$d/flights"
  cp "$work/set-$set"/* "$d/flights/"
  printf '%s\n' "Version_Number=4120" "Units=Metric" "Auto L/D=0" "Auto_Update_Data=0" "Write_Summary=1" \
    "Number_of_threads=$th" "CupFile=$data/cup/DEMO_points.cup" "TrnFile=$data/dem/DEMO.DEM" \
    "AirspaceFile=$airspace" "Check Airspace=1" "Show Airspace=1" >"$d/Rangeguard.ini"
  printf 'save %s\n' "$d/report.csv" >"$d/answers.txt"
  (cd "$d" && env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$work/wine" LANG=C LC_ALL=C \
    RANGEGUARD_DIALOG_SCRIPT="$d/answers.txt" RANGEGUARD_DIALOG_LOG="$d/dialogs.log" \
    python3 "$work/usage.py" "$d/usage" "$b/app/rangeguard" -B -I "$d/Rangeguard.ini" "$d"/flights/* \
    >"$d/stdout.txt" 2>"$d/stderr.txt") || true
}

# The rounds: every set of SETS... by both builds at 1 and 8 threads, interleaved; a run ended by a
# signal (a crash) is named: its times are no figure.
run_rounds() {
  local r set tag b th wall cpu peak status
  for r in $(seq 1 "$rounds"); do
    for set in "$@"; do
      for tag in base new; do
        b=$base
        [ $tag = new ] && b=$new
        for th in 1 8; do
          batch "$b" "$set" "$th" "$work/run-$tag-$set-$th"
          read -r wall cpu peak status <"$work/run-$tag-$set-$th/usage"
          echo "$wall" >>"$work/wall-$tag-$set-$th"
          echo "$cpu" >>"$work/cpu-$tag-$set-$th"
          echo "$peak" >>"$work/peak-$tag-$set-$th"
          [ "$status" -ge 0 ] || echo "   $tag $set $th threads: ended by signal $((-status)) (round $r)" | tee -a "$work/crashed"
        done
      done
    done
    echo "   round $r done"
  done
}

# The medians of SETS...: wall, CPU and peak memory of both builds at 1 and 8 threads.
print_rows() {
  local set tag w1 w8 c1 c8 p1 p8
  echo "== Wall and CPU (s), peak memory (MB), medians of $rounds; 8 threads against 1"
  printf '%-6s %-5s %9s %9s %9s %9s %9s %9s %8s %8s\n' set build "wall 1" "wall 8" "1/8" "cpu 1" "cpu 8" "8/1 cpu" "peak 1" "peak 8"
  for set in "$@"; do
    for tag in base new; do
      w1=$(median <"$work/wall-$tag-$set-1")
      w8=$(median <"$work/wall-$tag-$set-8")
      c1=$(median <"$work/cpu-$tag-$set-1")
      c8=$(median <"$work/cpu-$tag-$set-8")
      p1=$(median <"$work/peak-$tag-$set-1")
      p8=$(median <"$work/peak-$tag-$set-8")
      printf '%-6s %-5s %9.2f %9.2f %9s %9.2f %9.2f %9s %8.1f %8.1f\n' "$set" "$tag" "$w1" "$w8" "$(ratio "$w1" "$w8")" "$c1" "$c8" \
        "$(ratio "$c8" "$c1")" "$(awk -v k="$p1" 'BEGIN {print k / 1024}')" "$(awk -v k="$p8" 'BEGIN {print k / 1024}')"
    done
  done
}

# Dates, the program's and the run's folders, the times the log gives (stopwatch lines), the thread
# setting and the lines naming the threads a pass family used masked.
mask() {
  sed -E -e "s#$base/app#<prog>#g; s#$new/app#<prog>#g; s#$work/run-[a-z]+-[a-z0-9]+-[0-9]+#<run>#g" \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<date>/g' \
    -e 's/[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}/<date>/g' \
    -e 's/[0-9]+:[0-9]{2}:[0-9]{2}\.[0-9]+/<t>/g' -e '/^\|  longest path/{n;s/[0-9.]+/<t>/}' \
    -e 's/^(\|  (CHECK_LOCAL|Computing time :|GEOGRA|copy_to_local|Terrain loading|FINISH)).*/\1 <t>/' -e 's/^(\|  Map) [0-9:.]+$/\1 <t>/' \
    -e 's/^(\|  DEM->UTM) .*/\1 <t>/' -e 's/^(\|  AIRSPACE : [0-9]+) [0-9.]+$/\1 <t>/' \
    -e 's/^(\|  THREADS) [0-9]+/\1 <n>/' \
    -e '/^(Reach grid passes|Terrain grid load|Check steps|Flights checked at once): /d' "$1"
}
# "same", or the first file that differs and its first differing lines: DIR_A DIR_B.
same_run() {
  local a=$1 b=$2 f g
  for f in "$a"/report.csv "$a"/*.log "$a"/stdout.txt "$a"/stderr.txt "$a"/flights/*; do
    g=$b/${f#"$a"/}
    [ -f "$g" ] || { echo "missing: ${g#"$work"/}"; return; }
    if ! cmp -s <(mask "$f") <(mask "$g"); then
      echo "DIFFERENT: ${f#"$a"/}: $(diff <(mask "$f") <(mask "$g") | grep -m2 '^[<>]' | tr '\n' ' ' | cut -c1-200)"
      return
    fi
  done
  echo same
}
# The last round's outputs of SETS...: 8 threads against 1, NEW against BASE.
print_same() {
  local set
  echo "== Outputs: 8 threads against 1, NEW against BASE (last round; log times and thread lines masked)"
  for set in "$@"; do
    echo "   $set NEW 8 threads against 1: $(same_run "$work/run-new-$set-1" "$work/run-new-$set-8")"
    echo "   $set NEW against BASE (1 thread): $(same_run "$work/run-base-$set-1" "$work/run-new-$set-1")"
    echo "   $set NEW against BASE (8 threads): $(same_run "$work/run-base-$set-8" "$work/run-new-$set-8")"
  done
}
