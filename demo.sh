#!/usr/bin/env bash
# The main job on the bundled demo: builds the program when needed, generates a small landscape in
# Condor's layout (terrain, airports, map image, in a Wine prefix of its own), outlanding fields, an
# airspace file, settings and two flights into demo/, checks both flights in a batch run with the
# dialogs answered by a script, and prints what the run produced: its log, the report and the
# summaries.
# The batch run works in demo/batch/, so that its log (demo/batch/Rangeguard.log) is never the one the
# README's window command writes in demo/.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build="${RANGEGUARD_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" -j "$jobs" --target rangeguard rgdemo >"$build/demo-build.txt" 2>&1; then
  cat "$build/demo-build.txt"
  exit 1
fi

rm -rf demo
echo "== Generating the demo into demo/"
"$build/tools/rgdemo/rgdemo" demo
demo="$root/demo"
report="$demo/RangeguardReport_demo.csv"
mkdir -p "$demo/batch"
printf 'save %s\n' "$report" >"$demo/batch/dialog-answers.txt"

echo
echo "== In demo/batch/: rangeguard -B -geojson -I ../Rangeguard.ini ../flights/local_flight.ftr ../flights/behind_the_ridge.igc"
status=0
(
  cd "$demo/batch"
  env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$demo/wine" LANG=C LC_ALL=C \
    RANGEGUARD_DIALOG_SCRIPT="$demo/batch/dialog-answers.txt" RANGEGUARD_DIALOG_LOG="$demo/batch/dialogs.log" \
    "$build/app/rangeguard" -B -geojson -I "$demo/Rangeguard.ini" ../flights/local_flight.ftr ../flights/behind_the_ridge.igc \
    >"$demo/batch/console.txt" 2>&1
) || status=$?
case $status in
  0) meaning="every flight checked and reported" ;;
  1) meaning="a flight was not checked, or its answer is not whole: see the report's trailer" ;;
  2) meaning="the command line or its settings file cannot be used" ;;
  3) meaning="the memory ran out: the flights left are named in the report's trailer" ;;
  4) meaning="the report could not be written" ;;
  *) meaning="the run failed" ;;
esac
echo "exit status $status: $meaning (console output in demo/batch/console.txt)"

echo
echo "== The run's log (demo/batch/Rangeguard.log), from the report on"
sed -n '/^Report: /,$p' "$demo/batch/Rangeguard.log" | grep -v -e '^+-+-' -e '^| '

echo
echo "== The report ($(basename "$report"))"
if [ -f "$report" ]; then cat "$report"; else echo "(no report written)"; fi

shopt -s nullglob
summaries=("$demo"/flights/*_SUMMARY.txt)
echo
if [ ${#summaries[@]} -gt 0 ]; then
  for s in "${summaries[@]}"; do
    echo "== Summary $(basename "$s")"
    cat "$s"
    echo
  done
else
  echo "== No summary file was written"
fi
geojsons=("$demo"/flights/*.geojson)
if [ ${#geojsons[@]} -gt 0 ]; then
  echo "== GeoJSON tracks (open them in any map viewer, e.g. geojson.io or QGIS)"
  for g in "${geojsons[@]}"; do echo "  ${g#"$root"/}"; done
fi
exit "$status"
