#!/usr/bin/env bash
# Installs the Debian packages the programs and the tests need (tools/packages.sh), builds the programs
# with the tests and benchmarks into build/, and runs every test (CTest). With RANGEGUARD_SANITIZE=ON
# the tests run once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (all
# but three, which would check nothing more there: see plain_only below).
# Ends with how many tests each run skipped and why. With RANGEGUARD_REQUIRE_TEST_DATA=1 a test that needs the public sample folder
# (tests/data or $RANGEGUARD_TEST_DATA) fails instead of skipping when it is absent.
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh programs tests
jobs=$(nproc 2>/dev/null || echo 2)

# Window and dialog tests need an X server, and never share one: each takes a display of its own
# (tests/CMakeLists.txt). When there is no display, this script starts RG_TEST_DISPLAYS virtual ones
# (Xvfb; default 4), as many window tests as may run at once, and hands ctest their list; the other
# tests see the first one, as DISPLAY. A server must not reset when its last client leaves, or a test
# connecting right then is refused. On a desktop (DISPLAY set) the window tests take turns on it.
# Each run keeps its record of every test in <tree>/Testing/junit.xml, from which the end of this
# script tells how many tests were skipped and why.
display_dir=
display_pids=()
display_spec=()
stop_displays() {
  local pid
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${display_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "$display_dir" ] && rm -rf "$display_dir"
  return 0
}
start_displays() {
  local count=$1 k w number ids=""
  display_dir=$(mktemp -d)
  trap stop_displays EXIT
  for ((k = 0; k < count; k++)); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$display_dir/$k" 2>"$display_dir/$k.log" &
    display_pids+=($!)
  done
  for ((k = 0; k < count; k++)); do
    number=$(head -n 1 "$display_dir/$k")
    for ((w = 0; w < 300; w++)); do
      [ -z "$number" ] || break
      sleep 0.1
      number=$(head -n 1 "$display_dir/$k")
    done
    if [ -z "$number" ]; then
      cat "$display_dir/$k.log" >&2
      echo "test.sh: a virtual X server did not start" >&2
      exit 1
    fi
    ids+="${ids:+, }{\"id\": \"d$number\"}"
    if [ "$k" -eq 0 ]; then export DISPLAY=":$number"; fi
  done
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "$ids" >"$display_dir/displays.json"
  display_spec=(--resource-spec-file "$display_dir/displays.json")
}
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  start_displays "${RG_TEST_DISPLAYS:-4}"
fi

ran=()
run_ctest() {
  local dir=$1
  shift
  local junit=$PWD/$dir/Testing/junit.xml
  rm -f "$junit"
  ran+=("$dir")
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$junit" "${display_spec[@]}" "$@"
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

# Stops the sanitizers' build, when it runs, with every compiler it started.
stop_asan_build() {
  [ -n "${asan_build:-}" ] || return 0
  kill -TERM -- "-$asan_build" 2>/dev/null || true
  wait "$asan_build" 2>/dev/null || true
  asan_build=
}

status=0
# The tree ./setup.sh made, with the tests and benchmarks turned on (a tree made by hand keeps its build
# type).
configure=(-DRANGEGUARD_TESTS=ON -DRANGEGUARD_BENCH=ON)
[ -f build/CMakeCache.txt ] || configure+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# build/ is this script's from its configure to the end of the tests run there (a lock of the folder,
# which CI's Windows stage, beside this script, takes to build and run the demo's programs there): no
# other build writes there meanwhile, and the programs the tests start are not linked anew under them.
mkdir -p build
exec 8>build/build.lock
flock 8
cmake -S . -B build "${configure[@]}"
cmake --build build -j "$jobs"
# With the sanitizers, their build runs at a lower priority beside the first test run; the tests wait
# for it only after that run.
asan_build=
if [ "${RANGEGUARD_SANITIZE:-OFF}" = "ON" ]; then
  # Debug (assertions on, bounds checked) with line tables only (-g1): all that the sanitizers' stacks
  # need, for less to compile and link than -g.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRANGEGUARD_SANITIZE=ON -DRANGEGUARD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  # In a process group of its own, so that when the plain run fails (or this script ends early) the
  # build stops whole: CMake itself does not stop its make on a signal, and the build went on.
  setsid nice -n 10 cmake --build build-asan -j "$jobs" >build-asan/build.log 2>&1 8>&- &
  asan_build=$!
  trap 'stop_asan_build; stop_displays' EXIT
fi
run_ctest build || status=$?
flock -u 8
if [ "$status" -ne 0 ]; then
  stop_asan_build
  report_skips
  exit "$status"
fi

# Three tests run in the plain tree only, since under the sanitizers they would check nothing more: the
# configure of setup.sh's options (install.SetupBuildsTheProgramsOnly) reads the sources, not a built
# tree; of the GeoJSON map (install.DemoGeoJsonOnAMap) only the browser's drawing of the file would
# be new, since install.InstalledCopyAndPackage already runs the demo generator and the program with
# -geojson under the sanitizers, on both demo flights; and the list of long tests
# (tests.CostsNameTestsOfTheTree) names the same tests in both trees.
plain_only='^(install\.(SetupBuildsTheProgramsOnly|DemoGeoJsonOnAMap)|tests\.CostsNameTestsOfTheTree)$'
if [ -n "$asan_build" ]; then
  if ! wait "$asan_build"; then
    asan_build=
    tail -50 build-asan/build.log
    echo "test.sh: the sanitizer build failed (build-asan/build.log)" >&2
    exit 1
  fi
  asan_build=
  # intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 takes a dynamic TLS block of a loaded
  # library that happens to start 16 bytes into a page for one with the header of glibc 2.19, reads a
  # range such as 0x1632-0x1800002734 from before it, and the leak checker dies scanning it at exit
  # ("Tracer caught signal 11"; "DTLS 11 at 0x..." with LSAN_OPTIONS=verbosity=1:log_threads=1).
  # Whether a block lands there depends on the heap layout (the environment's size moves it), so a
  # window test failed in some runs only. The program's own thread-local data is in static TLS, which
  # is still scanned.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$(pwd)/tests/lsan_suppressions.txt" run_ctest build-asan -E "$plain_only" || status=$?
fi
report_skips
exit "$status"
