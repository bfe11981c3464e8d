#!/usr/bin/env bash
# Prints tests/test_costs.txt from the test times CTest kept in one or more trees after a full run
# (TREE/Testing/Temporary/CTestCostData.txt): for each test, the largest of its times in the trees,
# the tests of at least MIN seconds (default 2), longest first.
#   tools/test_costs.sh [--min MIN] TREE...      e.g. tools/test_costs.sh build build-asan >tests/test_costs.txt
set -euo pipefail
min=2
if [ "${1:-}" = "--min" ]; then min=$2; shift 2; fi
[ $# -ge 1 ] || { echo "test_costs.sh: name at least one tree" >&2; exit 2; }
files=()
for tree in "$@"; do
  f=$tree/Testing/Temporary/CTestCostData.txt
  [ -f "$f" ] || { echo "test_costs.sh: $f: no record of test times (run the tests there first)" >&2; exit 1; }
  files+=("$f")
done
cat <<'HEAD'
# The seconds each long test took in a full run of the tests (./test.sh; with RANGEGUARD_SANITIZE=ON the
# larger of its plain and its ASan/UBSan time), read by tests/CMakeLists.txt into a fresh tree's record
# of test times, so that CTest starts these first and the run has no long tail. Only the order counts:
# the tests of a few seconds or more are named, longest first; the others start after them.
# To measure anew: run the tests in a fresh tree, then
#   tools/test_costs.sh build build-asan >tests/test_costs.txt
#   SECONDS  TEST
HEAD
# CTest's lines: NAME RUNS SECONDS, then "---" and the names of the tests that failed last.
awk -v min="$min" '
  FNR == 1 { failed = 0 }
  $0 == "---" { failed = 1; next }
  !failed && NF == 3 && ($3 + 0) > (best[$1] + 0) { best[$1] = $3 + 0 }
  END { for (t in best) if (best[t] >= min) printf "%.1f %s\n", best[t], t }' "${files[@]}" | sort -k1,1gr -k2,2
