#!/usr/bin/env bash
# The build for Windows, checked on Debian: installs MinGW-w64 and Wine (tools/packages.sh windows),
# configures a tree with cmake/mingw-w64-x86_64.cmake and compiles each of its sources. While the
# calls to the system move behind foundation/platform/, the sources that do not compile for Windows
# yet are named in tools/windows_pending.txt: the stage fails when another source fails, and when a
# named one compiles (take it off the list). Prints its time.
#   tools/windows_ci.sh [build folder, default build-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
tree=${1:-build-windows}
jobs=${RG_WINDOWS_JOBS:-3}

tools/packages.sh windows
cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRANGEGUARD_TESTS=OFF -DRANGEGUARD_BENCH=OFF >"$tree.configure.log" 2>&1 ||
  { cat "$tree.configure.log"; echo "windows_ci: the Windows tree does not configure" >&2; exit 1; }

# Each source's own compile command, run where CMake runs it; a failure is noted with its first error.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
python3 - "$tree/compile_commands.json" "$PWD" "$jobs" >"$results" <<'PY'
import json, os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
entries, top, jobs = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3])
def compile_one(e):
    rel = os.path.relpath(e["file"], top)
    p = subprocess.run(e["command"], shell=True, cwd=e["directory"], capture_output=True, text=True)
    first = next((l for l in p.stderr.splitlines() if "error" in l), "")
    return rel, p.returncode == 0, first
with ThreadPoolExecutor(jobs) as pool:
    for rel, ok, first in pool.map(compile_one, entries):
        print(("ok " if ok else "FAIL ") + rel + ("" if ok else "\t" + first))
PY

# (grep finds nothing once every source compiles: not a failure of the stage)
pending=$({ grep -v '^#' tools/windows_pending.txt || true; } | sed '/^$/d' | sort)
failed=$({ grep '^FAIL ' "$results" || true; } | cut -f1 | cut -d' ' -f2 | sort)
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
echo "windows_ci: $(grep -c '^ok ' "$results") sources compile for Windows, $(echo "$failed" | sed '/^$/d' | wc -l) pending; $(( $(date +%s) - start )) s"
exit $status
