#!/usr/bin/env bash
# The build for Windows, checked on Debian: installs MinGW-w64, Wine and GoogleTest's sources
# (tools/packages.sh windows), configures a tree with cmake/mingw-w64-x86_64.cmake and
#  1. compiles each source of the program's folders: while the calls to the system move behind
#     foundation/platform/, the sources that do not compile for Windows yet are named in
#     tools/windows_pending.txt; the stage fails when another source fails, and when a named one
#     compiles (take it off the list);
#  2. builds the programs and the test programs for Windows (those not named in
#     tools/windows_pending.txt) and runs the tests under Wine through ctest, in a Wine prefix of the
#     tree made by the run (the map window's tests on a virtual X display, in a prefix of their own:
#     cmake/wine_window_run.sh); every program built needs no DLL that Windows lacks
#     (tools/windows_imports.sh);
#  3. runs the demo's batch under Wine and compares its outputs with the Linux run's
#     (tools/windows_demo.sh; the Linux tree RG_LINUX_BUILD, default build).
#     Then a flight named with non-ASCII characters, a hard link at the report's name and a read-only
#     output folder, against the Linux run (tools/windows_names_test.sh);
#  4. opens the map window under Wine on the demo's IGC flight and checks its screenshot
#     (tools/windows_window_check.sh);
#  5. makes the setup program, installs it silently into a fresh Wine prefix, runs the demo from the
#     installed program and uninstalls it (tools/windows_install_test.sh).
# Prints the time of each step and of the whole.
#   tools/windows_ci.sh [build folder, default build-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
tree=${1:-build-windows}
jobs=${RG_WINDOWS_JOBS:-3}
step_start=$start
step() { local now; now=$(date +%s); echo "windows_ci: $1: $((now - step_start)) s"; step_start=$now; }

tools/packages.sh windows
step "packages"
mkdir -p "$tree"
# Debug information: the line tables only (-g1), as in CI's other trees: a third less to compile than
# -g with MinGW's g++ (check/check_local.cpp: 4.8 s against 6.8 s).
cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DRANGEGUARD_TESTS=ON -DRANGEGUARD_BENCH=OFF >"$tree/configure.log" 2>&1 ||
  { cat "$tree/configure.log"; echo "windows_ci: the Windows tree does not configure" >&2; exit 1; }

# Each source's own compile command (through ccache when there is one: compile_commands.json leaves
# the launcher out), run where CMake runs it; a failure is noted with its first error. Its object
# stands where make keeps it, with the list of headers it read where make looks for it (the
# compiler's -MD file, which compile_commands.json leaves out): without it, a tree used again took an
# object made before a header changed as up to date (rangeguard.exe then failed to link). The tests'
# sources and GoogleTest's are compiled by the build of the test programs below.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
python3 - "$tree/compile_commands.json" "$PWD" "$jobs" "$(command -v ccache || true)" >"$results" <<'PY'
import json, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
entries, top, jobs, ccache = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rel_of(e):
    return os.path.relpath(os.path.join(e["directory"], e["file"]), top)
entries = [e for e in entries if not rel_of(e).startswith(("tests/", "../"))]
def compile_one(e):
    rel = rel_of(e)
    command = e["command"]
    out = re.search(r" -o (\S+)", command)
    if out:  # named as make names it: from the top of the tree
        target = os.path.relpath(os.path.join(e["directory"], out.group(1)), os.path.dirname(sys.argv[1]))
        command += " -MD -MT " + target + " -MF " + out.group(1) + ".d"
    command = (ccache + " " if ccache else "") + command
    p = subprocess.run(command, shell=True, cwd=e["directory"], capture_output=True, text=True)
    first = next((l for l in p.stderr.splitlines() if "error" in l), "")
    return rel, p.returncode == 0, first
with ThreadPoolExecutor(jobs) as pool:
    for rel, ok, first in pool.map(compile_one, entries):
        print(("ok " if ok else "FAIL ") + rel + ("" if ok else "\t" + first))
PY

# Sources: the lines of tools/windows_pending.txt that name a file; test programs: those that begin
# with test_.
# (No line may match: every source compiles, or none is named.)
pending=$( (grep -v -e '^#' -e '^test_' -e '^demo[[:space:]]' tools/windows_pending.txt || true) | sed '/^$/d' | sort)
failed=$( (grep '^FAIL ' "$results" || true) | cut -f1 | cut -d' ' -f2 | sort)
status=0
new=$(comm -13 <(echo "$pending") <(echo "$failed") | sed '/^$/d')
done_now=$(comm -23 <(echo "$pending") <(echo "$failed") | sed '/^$/d')
if [ -n "$new" ]; then
  echo "windows_ci: sources that no longer compile for Windows:" >&2
  grep -F -f <(echo "$new") "$results" | grep '^FAIL ' >&2
  status=1
fi
if [ -n "$done_now" ]; then
  echo "windows_ci: sources that now compile for Windows: take them off tools/windows_pending.txt:" >&2
  echo "$done_now" | sed 's/^/  /' >&2
  status=1
fi
echo "windows_ci: $(grep -c '^ok ' "$results") sources compile for Windows, $(echo "$failed" | sed '/^$/d' | wc -l) pending"
step "sources"

# The programs and the test programs built for Windows, the tests run under Wine.
if ! cmake --build "$tree" -j"$jobs" --target windows_programs windows_tests >"$tree/build.log" 2>&1; then
  grep -E 'error|Error' "$tree/build.log" | head -40 >&2
  echo "windows_ci: the programs or the test programs do not build for Windows (log: $tree/build.log)" >&2
  exit 1
fi
step "programs and test programs built"
echo "windows_ci: test programs not built for Windows yet (tools/windows_pending.txt):"
(grep '^test_' tools/windows_pending.txt || echo none) | sed 's/^/  /'
# The map window's tests open their windows on a virtual X display of the run (cmake/wine_window_run.sh),
# whose Wine prefix's server ends before the display does.
if ! xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c 'ctest --test-dir "$1" -j"$2" --output-on-failure; s=$?
    if [ -d "$1/wine-prefix-window" ]; then
      WINEPREFIX=$(realpath "$1/wine-prefix-window") /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    fi
    exit $s' ctest_on_display "$tree" "$jobs" >"$tree/ctest.log" 2>&1; then
  cat "$tree/ctest.log" >&2
  status=1
fi
(grep -E '^[0-9]+% tests passed|tests? (failed|passed)' "$tree/ctest.log" || true) | sed 's/^/windows_ci: /'
# The tests skipped under Wine by name (each skip's message, in the tree's Testing/Temporary/LastTest.log,
# names the facility Wine lacks).
(grep -E '\*\*\*Skipped' "$tree/ctest.log" || true) | sed 's/^/windows_ci: skipped under Wine: /'
step "tests under Wine"
# Every program built for Windows needs no DLL that Windows lacks.
mapfile -t exes < <(find "$tree" -name '*.exe' -not -path '*/CMakeFiles/*' -not -path '*/wine-prefix/*' \
  -not -path '*/demo-compare/*' -not -path '*/_CPack_Packages/*')
if [ ${#exes[@]} -gt 0 ]; then
  tools/windows_imports.sh "$tree/wine-prefix" "${exes[@]}" || status=1
  echo "windows_ci: ${#exes[@]} programs built for Windows, linked statically"
fi
# The demo's batch run under Wine against the Linux run (tools/windows_demo.sh), once rangeguard.exe is
# built for Windows; the Linux programs from the Linux tree (RG_LINUX_BUILD, default build).
targets=$(cmake --build "$tree" --target help)
if grep -qx '\.\.\. rangeguard' <<<"$targets"; then
  linux_build=${RG_LINUX_BUILD:-build}
  # The Linux tree is ours from its build to the map window's check, under a lock of its folder
  # (./test.sh, which CI runs beside this, holds it from its build to the end of its tests there).
  exec 8>"$linux_build/build.lock"
  flock 8
  if ! cmake --build "$tree" -j"$jobs" --target rangeguard >>"$tree/build.log" 2>&1 ||
     ! cmake --build "$linux_build" -j"$jobs" --target rangeguard rgdemo >"$tree/demo-build.log" 2>&1; then
    echo "windows_ci: the programs of the demo do not build (logs: $tree/build.log, $tree/demo-build.log)" >&2
    exit 1
  fi
  # While tools/windows_pending.txt names the demo ("demo  reason"), its failure is told and does not
  # fail the stage, and its success does (take it off the list).
  demo_pending=$(grep -E '^demo[[:space:]]' tools/windows_pending.txt || true)
  if tools/windows_demo.sh "$linux_build" "$tree"; then
    echo "windows_ci: the demo under Wine gives the Linux run's outputs"
    if [ -n "$demo_pending" ]; then
      echo "windows_ci: the demo under Wine passes now: take its line off tools/windows_pending.txt" >&2
      status=1
    fi
  elif [ -n "$demo_pending" ]; then
    echo "windows_ci: the demo under Wine does not give the Linux run's outputs yet (tools/windows_pending.txt: ${demo_pending#demo})"
  else
    status=1
  fi
  step "the demo under Wine"
  # A flight named with non-ASCII characters, a hard link at the report's name and a read-only output
  # folder, against the Linux run, in the demo's folders (tools/windows_names_test.sh).
  tools/windows_names_test.sh "$linux_build" "$tree" || status=1
  step "names and outputs under Wine"
  # The map window under Wine on a virtual display, on the demo's IGC flight (tools/windows_window_check.sh).
  tools/windows_window_check.sh "$linux_build" "$tree" || status=1
  flock -u 8
  step "the map window under Wine"
else
  echo "windows_ci: the demo under Wine waits for rangeguard.exe, not built for Windows yet"
fi
# The setup program under Wine: a silent install into a fresh prefix, the demo from the installed
# program (its settings and log in %APPDATA%\Rangeguard), an uninstall that leaves nothing of ours
# (tools/windows_install_test.sh).
tools/windows_install_test.sh "$tree" || status=1
step "the setup program under Wine"
# The Wine server of the tree's prefix (started by the tests) is ended with the run.
if [ -d "$tree/wine-prefix" ]; then
  WINEPREFIX=$(realpath "$tree/wine-prefix") /usr/lib/wine/wineserver64 -k 2>/dev/null || true
fi

echo "windows_ci: $(( $(date +%s) - start )) s"
exit $status
