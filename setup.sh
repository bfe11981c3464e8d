#!/usr/bin/env bash
# Installs the Debian packages the programs need (tools/packages.sh programs), then builds the programs
# into build/: rangeguard, its two setup programs, rgprobe, the demo generator and their data files and
# manual pages. No test, benchmark, lint or fuzz tool: ./test.sh adds what the tests need.
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh programs

jobs=$(nproc 2>/dev/null || echo 2)
# The tests and benchmarks are left out of the build; ./test.sh turns them on in the same tree (their
# objects, once built, stay there).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEGUARD_TESTS=OFF -DRANGEGUARD_BENCH=OFF
cmake --build build -j "$jobs"
