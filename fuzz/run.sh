#!/usr/bin/env bash
# Builds the fuzz harnesses with clang, libFuzzer, ASan and UBSan into build-fuzz/ and runs each one
# for SECONDS (default 60). A crash, an overrun, a leak, an input slower than 10 s, more than 1.5 GB of
# memory in use or a single allocation above 512 MB is a finding: the harness stops and its input is
# kept in build-fuzz/findings/. Exit status 1 when any harness found something.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     targets: ftr igc fpl cup apt polar settings trn dem
#                                         asc bmp otk airspace sil lalist
#   RG_FUZZ_PARALLEL=N                    harnesses run at once (default 2), each with one job
#
# Each harness grows its corpus in build-fuzz/corpus/<target>/ (kept between runs), and also reads the
# seeds of the test generators (build-fuzz/seeds/<target>/), the kept regression inputs
# (tests/fuzz/cases/<target>/) and the matching sample files of tests/data (or $RANGEGUARD_TEST_DATA) in
# place.
set -uo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
seconds=${1:-60}
shift || true
all_targets=(ftr igc fpl cup apt polar settings trn dem asc bmp otk airspace sil lalist)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
parallel=${RG_FUZZ_PARALLEL:-2}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh: clang++ is not installed (tools/packages.sh ci installs it, as CI does); fuzzing skipped"
  exit 0
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "fuzz/run.sh: clang's libFuzzer runtime is missing (tools/packages.sh ci installs it, as CI does); fuzzing skipped"
  exit 0
fi

build=$src/build-fuzz
# Line tables only (-g1): the findings' stacks name their lines, for a third less to compile than -g.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANGEGUARD_SANITIZE=ON \
  -DRANGEGUARD_FUZZ=ON -DRANGEGUARD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 2; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_all >"$build/fuzz-build.log" 2>&1 ||
  { tail -50 "$build/fuzz-build.log"; exit 2; }
rm -rf "$build/seeds"
"$build/fuzz/fuzz_make_seeds" "$build/seeds" "$src" || exit 2
mkdir -p "$build/findings" "$build/logs"

# The public sample files of the tests, by target.
data_dir() {
  case $1 in
    ftr|igc|fpl|cup|dem) echo "${RANGEGUARD_TEST_DATA:-$src/tests/data}/$1" ;;
    airspace) echo "${RANGEGUARD_TEST_DATA:-$src/tests/data}/openair" ;;
    *) echo "" ;;
  esac
}
max_len() {
  case $1 in
    ftr) echo 65536 ;;
    dem|trn) echo 16384 ;;
    igc|cup|fpl|settings|airspace) echo 32768 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1
  local corpus=$build/corpus/$t
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$build/seeds/$t" ] && dirs+=("$build/seeds/$t")
  [ -d "$src/tests/fuzz/cases/$t" ] && dirs+=("$src/tests/fuzz/cases/$t")
  local d
  d=$(data_dir "$t")
  [ -n "$d" ] && [ -d "$d" ] && dirs+=("$d")
  local dict=()
  [ -f "$src/fuzz/dict/$t.dict" ] && dict=(-dict="$src/fuzz/dict/$t.dict")
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=512 \
    -max_len="$(max_len "$t")" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "${dict[@]}" "${dirs[@]}" >"$build/logs/$t.log" 2>&1
  local rc=$?
  local execs rate corp
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$')
  corp=$(ls "$corpus" | wc -l)
  if [ $rc -eq 0 ]; then
    echo "fuzz_$t: ${seconds} s, ${execs:-?} runs, ${rate:-?} runs/s, corpus $corp files: no finding"
  else
    echo "fuzz_$t: FINDING (exit $rc) after ${execs:-?} runs; see $build/logs/$t.log and $build/findings/"
    grep -E '^==[0-9]+==ERROR|SUMMARY|runtime error|ALARM|out-of-memory|malloc\(' "$build/logs/$t.log" | head -5
  fi
  return $rc
}

status=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
