#!/usr/bin/env bash
# Runs every test (CTest). With RANGEGUARD_SANITIZE=ON the tests run once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# Window and dialog tests need an X server: start a virtual one when there is no display. It must not
# reset when its last client leaves, or a test connecting right then is refused.
run_ctest() {
  local dir=$1
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

if [ ! -d build ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$jobs"
run_ctest build

if [ "${RANGEGUARD_SANITIZE:-OFF}" = "ON" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRANGEGUARD_SANITIZE=ON -DRANGEGUARD_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$(pwd)/tests/lsan_suppressions.txt" run_ctest build-asan
fi
