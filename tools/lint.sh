#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over the program's own folders, using the
# compile commands of build/ (./setup.sh makes them). Exit status 0 when nothing is found.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json (run ./setup.sh first)" >&2; exit 2; }
jobs=$(nproc 2>/dev/null || echo 2)
folders='^'"$(pwd)"'/(shared|foundation|settings|tasks|records|terrain|airspace|reach|check|setup_programs|mapwindow|app)/'
run-clang-tidy -quiet -p "$build" -j "$jobs" "$folders" > "$build/lint.log" 2>&1 || status=$?
if grep -q -E 'warning:|error:' "$build/lint.log"; then
  grep -E -A3 'warning:|error:' "$build/lint.log" >&2
  echo "lint: clang-tidy found the faults above" >&2
  exit 1
fi
if [ "${status:-0}" -ne 0 ]; then
  tail -20 "$build/lint.log" >&2
  exit 1
fi
echo "lint: clang-tidy found nothing"
