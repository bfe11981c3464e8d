#!/usr/bin/env bash
# Runs every test (CTest). With RANGEGUARD_SANITIZE=ON the tests run once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. Ends with how many tests each run
# skipped and why. With RANGEGUARD_REQUIRE_TEST_DATA=1 a test that needs the public sample folder
# (tests/data or $RANGEGUARD_TEST_DATA) fails instead of skipping when it is absent.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# Window and dialog tests need an X server: start a virtual one when there is no display. It must not
# reset when its last client leaves, or a test connecting right then is refused. Each run keeps its
# record of every test in <tree>/Testing/junit.xml, from which the end of this script tells how many
# tests were skipped and why.
ran=()
run_ctest() {
  local dir=$1
  local junit=$PWD/$dir/Testing/junit.xml
  rm -f "$junit"
  ran+=("$dir")
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
      --output-junit "$junit"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$junit"
  fi
}

# How many tests each run skipped, and why (a skipped test is not a passed one).
report_skips() {
  local dir
  for dir in "${ran[@]}"; do
    if command -v python3 >/dev/null 2>&1; then
      python3 tools/skipped_tests.py "$dir" "$dir/Testing/junit.xml" || true
    else
      echo "Skipped tests ($dir): $(grep -c '<skipped' "$dir/Testing/junit.xml" || true) (python3 is not installed: no reasons)"
    fi
  done
}

status=0
if [ ! -d build ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$jobs"
# With the sanitizers, their build runs at a lower priority beside the first test run, most of whose
# time is spent in window tests that run one at a time; the tests wait for it only after that run.
asan_build=
if [ "${RANGEGUARD_SANITIZE:-OFF}" = "ON" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRANGEGUARD_SANITIZE=ON -DRANGEGUARD_BENCH=OFF
  nice -n 10 cmake --build build-asan -j "$jobs" >build-asan/build.log 2>&1 &
  asan_build=$!
fi
run_ctest build || status=$?
if [ "$status" -ne 0 ]; then
  [ -n "$asan_build" ] && { kill "$asan_build" 2>/dev/null; wait "$asan_build" 2>/dev/null || true; }
  report_skips
  exit "$status"
fi

if [ -n "$asan_build" ]; then
  if ! wait "$asan_build"; then
    tail -50 build-asan/build.log
    echo "test.sh: the sanitizer build failed (build-asan/build.log)" >&2
    exit 1
  fi
  # intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 takes a dynamic TLS block of a loaded
  # library that happens to start 16 bytes into a page for one with the header of glibc 2.19, reads a
  # range such as 0x1632-0x1800002734 from before it, and the leak checker dies scanning it at exit
  # ("Tracer caught signal 11"; "DTLS 11 at 0x..." with LSAN_OPTIONS=verbosity=1:log_threads=1).
  # Whether a block lands there depends on the heap layout (the environment's size moves it), so a
  # window test failed in some runs only. The program's own thread-local data is in static TLS, which
  # is still scanned.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$(pwd)/tests/lsan_suppressions.txt" run_ctest build-asan || status=$?
fi
report_skips
exit "$status"
