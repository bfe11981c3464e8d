#!/usr/bin/env bash
# Installs the Debian packages the programs need (tools/packages.sh programs), then builds the programs
# into build/: rangeguard, its two setup programs, rgprobe, the demo generator and their data files and
# manual pages. No test, benchmark, lint or fuzz tool: ./test.sh adds what the tests need.
#   ./setup.sh            the programs for this Linux machine, in build/
#   ./setup.sh --windows  the build for Windows, cross-built with MinGW-w64 in build-windows/ (installs
#                         MinGW-w64, Wine and GoogleTest's sources: tools/packages.sh windows), with its
#                         test programs, which run under Wine: ctest --test-dir build-windows
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  "") ;;
  --windows)
    tools/packages.sh windows
    cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEGUARD_TESTS=ON -DRANGEGUARD_BENCH=OFF
    cmake --build build-windows -j "$jobs" --target windows_programs windows_tests
    exit 0 ;;
  *) echo "setup.sh: unknown option '$1' (none, or --windows)" >&2; exit 2 ;;
esac

tools/packages.sh programs
# The tests and benchmarks are left out of the build; ./test.sh turns them on in the same tree (their
# objects, once built, stay there).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEGUARD_TESTS=OFF -DRANGEGUARD_BENCH=OFF
cmake --build build -j "$jobs"
