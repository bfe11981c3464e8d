#!/usr/bin/env bash
# ./setup.sh builds the programs only: a tree configured with the options setup.sh gives CMake holds no
# target of the tests, the benchmarks or the fuzzers (not even a library only a test links).
# usage: setup_build_test.sh SOURCE_DIR
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The -D options of setup.sh's configure line, as it gives them.
opts=$(grep -E '^cmake -S \. -B build' "$src/setup.sh" | grep -oE -- '-D[A-Z_]+=[A-Za-z]+')
[ -n "$opts" ] || { echo "setup_build_test: FAILED: no configure line with -D options in setup.sh" >&2; exit 1; }
# shellcheck disable=SC2086
cmake -S "$src" -B "$tmp/build" $opts >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; exit 1; }
targets=$(cmake --build "$tmp/build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
[ -n "$targets" ] || { echo "setup_build_test: FAILED: no target listed" >&2; exit 1; }
grep -qx rangeguard <<<"$targets" || { echo "setup_build_test: FAILED: rangeguard is not built" >&2; exit 1; }
extra=$(grep -E '(^|_)(fuzz|test|bench)' <<<"$targets" | grep -v -x -e test -e install)
if [ -n "$extra" ]; then
  echo "setup_build_test: FAILED: setup.sh's build makes what only tests, benchmarks or fuzzers use:" >&2
  echo "$extra" >&2
  exit 1
fi
echo "setup_build_test: setup.sh's build makes the programs only ($(wc -l <<<"$targets") targets)"
