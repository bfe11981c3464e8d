#!/usr/bin/env bash
# Every test that tests/test_costs.txt names is a test of the tree (ctest -N), so that a renamed or
# removed test does not leave the list of long tests to start first stale; and the list is in the
# order it says, longest first.
#   test_costs_test.sh CTEST BUILD COSTS
set -euo pipefail
ctest=$1
build=$2
costs=$3
known=$(mktemp)
trap 'rm -f "$known"' EXIT
"$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u >"$known"
[ -s "$known" ] || { echo "test_costs_test: ctest lists no test in $build" >&2; exit 1; }
status=0
named=0
previous=
while read -r seconds name; do
  case "$seconds" in ''|'#'*) continue ;; esac
  named=$((named + 1))
  if ! grep -qxF -- "$name" "$known"; then
    echo "tests/test_costs.txt names '$name', which is not a test of this tree (or its test program is not built yet): measure the times anew (tools/test_costs.sh)" >&2
    status=1
  fi
  if [ -n "$previous" ] && awk -v a="$previous" -v b="$seconds" 'BEGIN { exit !(b > a) }'; then
    echo "tests/test_costs.txt: '$name' ($seconds s) comes after a shorter test ($previous s)" >&2
    status=1
  fi
  previous=$seconds
done <"$costs"
[ "$named" -gt 0 ] || { echo "tests/test_costs.txt names no test" >&2; status=1; }
echo "test_costs_test: $named tests named, $(wc -l <"$known") tests in the tree"
exit "$status"
