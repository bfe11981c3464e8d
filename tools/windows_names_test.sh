#!/usr/bin/env bash
# Rangeguard built for Windows given what a pilot's files may hold, under Wine against the Linux run:
#   tools/windows_names_test.sh LINUX_BUILD WINDOWS_BUILD
# Run after tools/windows_demo.sh, whose two runs' folders (WINDOWS_BUILD/demo-compare/linux and
# windows, the latter with its Wine prefix and the simulator's installation in C:\Condor2) it reuses.
#  1. a flight named with non-ASCII characters (Latin-1 letters and letters beyond any ANSI code page,
#     given on the command line as the console gives them) is checked on both systems: the report, its
#     summary and its GeoJSON file, named after it, equal but for paths and line ends;
#  2. the report's name held by a hard link to another file: both runs end with the same exit status
#     and tell the same (paths aside), the other file is left as it was and the report written
#     under another name is the same;
#  3. the report in a folder that may not be written: the same; skipped when this runs as root, whom
#     no file permission stops on Linux.
# Status 0 when every check holds, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")
out=$windows_build/demo-compare
prefix=$out/wine-prefix
[ -d "$prefix" ] && [ -f "$out/windows/Rangeguard.ini" ] ||
  { echo "windows_names_test: $out holds no demo run: run tools/windows_demo.sh first" >&2; exit 1; }
trap 'WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
failures=0
fail() { echo "windows_names_test: FAILED: $*" >&2; failures=$((failures + 1)); }

# One batch run on each side: the flights (names in flights/), the report's path below each side's
# folder. Each side's console and exit status in CASE-console.txt and CASE-status.txt of its batch/.
run_both() {
  local case=$1 report=$2
  shift 2
  local side
  for side in linux windows; do
    mkdir -p "$out/$side/batch"
    rm -f "$out/$side/batch/$case-"*
  done
  printf 'save %s\n' "$out/linux/$report" >"$out/linux/batch/$case-answers.txt"
  local status=0
  (cd "$out/linux/batch" &&
    env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$out/linux/wine" LANG=C LC_ALL=C \
      RANGEGUARD_DIALOG_SCRIPT="$out/linux/batch/$case-answers.txt" \
      "$linux_build/app/rangeguard" -B -geojson -I "$out/linux/Rangeguard.ini" "${@/#/../flights/}" \
      >"$out/linux/batch/$case-console.txt" 2>&1) || status=$?
  echo $status >"$out/linux/batch/$case-status.txt"
  printf 'save %s\r\n' "$(windows_path "$out/windows/$report")" >"$out/windows/batch/$case-answers.txt"
  status=0
  # Wine hands the program its command line as the locale spells it: UTF-8 here, as a Linux console.
  (cd "$out/windows/batch" &&
    env -u RANGEGUARD_DIALOGS LANG=C.UTF-8 LC_ALL=C.UTF-8 \
      RANGEGUARD_DIALOG_SCRIPT="$(windows_path "$out/windows/batch/$case-answers.txt")" \
      "$top/cmake/wine_run.sh" "$prefix" "$windows_build/app/rangeguard.exe" -B -geojson \
        -I "$(windows_path "$out/windows/Rangeguard.ini")" "${@/#/..\\flights\\}" \
      >"$out/windows/batch/$case-console.txt" 2>&1) || status=$?
  echo $status >"$out/windows/batch/$case-status.txt"
}

compare() {
  python3 "$top/tools/windows_demo_compare.py" "$out/linux" "$out/windows" \
    "$out/linux/wine/drive_c/Condor2=C:\Condor2" "$out/linux=$(windows_path "$out/windows")" -- "$@"
}

# The same exit status on both sides, and the same console but for paths and line ends (the flights
# are named as each run was given them: ../flights/ and ..\flights\).
same_ending() {
  local case=$1
  [ "$(cat "$out/linux/batch/$case-status.txt")" = "$(cat "$out/windows/batch/$case-status.txt")" ] ||
    fail "$case: exit status $(cat "$out/linux/batch/$case-status.txt") on Linux, $(cat "$out/windows/batch/$case-status.txt") under Wine"
  sed 's#\.\.\\flights\\#../flights/#g' "$out/windows/batch/$case-console.txt" >"$out/windows/batch/$case-shown.txt"
  cp "$out/linux/batch/$case-console.txt" "$out/linux/batch/$case-shown.txt"
  compare "batch/$case-shown.txt" || fail "$case: the consoles differ"
}

# ---- 1. A flight named with non-ASCII characters ----
name="Zürich_été_飛行"
for side in linux windows; do
  cp "$out/$side/flights/behind_the_ridge.igc" "$out/$side/flights/$name.igc"
  rm -f "$out/$side/flights/${name}_SUMMARY.txt" "$out/$side/flights/$name.geojson"
done
run_both names "Report_$name.csv" "$name.igc"
same_ending names
[ "$(cat "$out/windows/batch/names-status.txt")" = 0 ] || fail "names: the flight $name.igc was not checked under Wine"
for f in "Report_$name.csv" "flights/${name}_SUMMARY.txt" "flights/$name.geojson"; do
  [ -f "$out/windows/$f" ] || fail "names: under Wine $f was not written"
done
compare "Report_$name.csv" "flights/${name}_SUMMARY.txt" "flights/$name.geojson" ||
  fail "names: the outputs differ"

# ---- 2. A hard link at the report's name ----
for side in linux windows; do
  rm -f "$out/$side/kept.csv" "$out/$side/Report_linked"*.csv
  printf 'a file of the user\n' >"$out/$side/kept.csv"
  ln "$out/$side/kept.csv" "$out/$side/Report_linked.csv"
done
run_both linked Report_linked.csv behind_the_ridge.igc
same_ending linked
# (Linux writes the report under another name and says so: the same is asked of Windows.)
for side in linux windows; do
  [ "$(cat "$out/$side/kept.csv")" = "a file of the user" ] || fail "linked: $side: the linked file was changed"
done
compare Report_linked_2.csv || fail "linked: the reports written instead differ"

# ---- 3. The report in a folder that may not be written ----
if [ "$(id -u)" = 0 ]; then
  echo "windows_names_test: skipped: a read-only output folder (run as root, whom no file permission stops on Linux)"
else
  for side in linux windows; do
    rm -rf "$out/$side/locked"
    mkdir -p "$out/$side/locked"
    chmod a-w "$out/$side/locked"
  done
  run_both locked locked/Report_locked.csv behind_the_ridge.igc
  same_ending locked
  [ ! -e "$out/windows/locked/Report_locked.csv" ] || fail "locked: a report was written in a read-only folder"
  for side in linux windows; do chmod u+w "$out/$side/locked"; done
fi

if [ $failures -gt 0 ]; then
  echo "windows_names_test: $failures checks failed (files in $out)" >&2
  exit 1
fi
echo "windows_names_test: a non-ASCII flight name and a hard link at the report's name$([ "$(id -u)" = 0 ] || echo ", a read-only folder") behave as on Linux"
