# shellcheck shell=bash disable=SC2034  # base, new, rounds and data are for the caller
# Shared by bench/speed_rows.sh and bench/busy_rows.sh (sourced, not run): the arguments and the
# programs both need, the statistics of the rows, the runs both time.
#
# On sourcing: reads BASE_BUILD [NEW_BUILD [ROUNDS]] into base, new and rounds (here is the source
# folder, set by the caller) and the sample folder into data; stops with status 2 when a program the
# rows run is missing.
base=$(cd "${1:?usage: bench/$(basename "$0") BASE_BUILD [NEW_BUILD [ROUNDS]]}" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-5}
data=${RANGEGUARD_TEST_DATA:-$here/tests/data}
for b in "$base" "$new"; do
  for exe in app/rangeguard tools/rgprobe/rgprobe bench/bench_reach; do
    [ -x "$b/$exe" ] || { echo "missing $b/$exe (build it first)"; exit 2; }
  done
done
[ -x "$new/tools/rgdemo/rgdemo" ] || { echo "missing $new/tools/rgdemo/rgdemo"; exit 2; }

# Statistics of a list of numbers (one per line): "min median".
stats() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) {print "nan nan"; exit} m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m}'; }
# The median and the minimum of the numbers in a file.
med() { stats <"$1" | cut -d' ' -f2; }
mn() { stats <"$1" | cut -d' ' -f1; }
# A / B with two decimals; "-" when either is not a number or B is not above 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a ~ /^[0-9.e+-]+$/ && b ~ /^[0-9.e+-]+$/ && b > 0) printf "%.2f", a / b; else print "-"}'; }
# Whether a ratio meets its goal: "met" or "NOT met".
atleast() { awk -v r="$1" -v g="$2" 'BEGIN {print (r ~ /^[0-9.]+$/ && r + 0 >= g + 0) ? "met" : "NOT met"}'; }
atmost() { awk -v r="$1" -v g="$2" 'BEGIN {print (r ~ /^[0-9.]+$/ && r + 0 <= g + 0) ? "met" : "NOT met"}'; }

# The folder DIR/b10 with 10 copies of DEMO.IGC (and DIR/wine, the runs' WINEPREFIX).
dem_flights() {
  local k
  mkdir -p "$1/b10" "$1/wine"
  for k in $(seq 1 10); do cp "$data/igc/DEMO.IGC" "$1/b10/d$k.igc"; done
}
# The settings of the batch runs over DEMO.DEM into FILE; with THREADS, that thread setting.
dem_settings() {
  {
    printf '%s\n' "Version_Number=4120" "Units=Metric" "Auto L/D=0" "Auto_Update_Data=0" "Write_Summary=1"
    if [ -n "${2:-}" ]; then echo "Number_of_threads=$2"; fi
    printf '%s\n' "CupFile=$data/cup/DEMO_points.cup" "TrnFile=$data/dem/DEMO.DEM" \
      "AirspaceFile=$data/openair/DEMO.txt" "Check Airspace=1" "Show Airspace=1"
  } >"$1"
}
# One unattended batch run: BUILD WINEPREFIX ANSWERS SETTINGS FLIGHT...; the report's name is answered
# from ANSWERS, the dialogs logged beside it.
batch_run() {
  local b=$1 wine=$2 answers=$3 ini=$4
  shift 4
  env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$wine" LANG=C LC_ALL=C RANGEGUARD_DIALOG_SCRIPT="$answers" \
    RANGEGUARD_DIALOG_LOG="$(dirname "$answers")/dialogs.log" "$b/app/rangeguard" -B -I "$ini" "$@"
}
# The DEMO.DEM resampling onto 90 m cells as the loader times it: BUILD [THREADS]; prints "wall cpu"
# (cpu "-" when the loader does not give the CPU time of its threads).
grid_load() {
  local extra=()
  [ -n "${2:-}" ] && extra=(--threads "$2")
  "$1/tools/rgprobe/rgprobe" terrain-load "$data/dem/DEMO.DEM" 45.02 46.47 8.05 10.93 20 0 "${extra[@]}" 2>/dev/null |
    tr '\r' '\n' | awk '$1 == "DEM->UTM" {print $2, (NF >= 6 ? $6 : "-")}'
}
