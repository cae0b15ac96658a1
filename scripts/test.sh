#!/usr/bin/env bash
# Installs what is needed, then checks the formatting and builds and runs
# every test: one clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer that runs the fuzz targets for a short time and
# the tests, then the normal build with its tests (and the benchmarks, built
# but not run), and one test executable whose own sources are optimised. Exits non-zero when anything fails; it ends with each stage's
# time, CTest's summary of the normal build and the count of cases run.
#
# Each build has its own directory (build/sanitize, build/release) and is
# configured with every option given, so that a directory another script
# configured (scripts/run.sh builds in build/run) never changes what is built
# here. CTest fails a run that finds no tests.
#
# PERLIX_JOBS sets the number of parallel jobs (default: every core);
# PERLIX_TEST_SHARDS the CTest tests each test executable is cut into
# (default 4; 0 makes each case a test of its own);
# PERLIX_FUZZ_RUNS the inputs each fuzz target tries (default 30000),
# PERLIX_FUZZ_SECONDS the most time it may take for them (default 5),
# PERLIX_FUZZ_SEED the seed of its mutations (default 1) and
# PERLIX_FUZZ_TIMEOUT the seconds one input may take (default 10).
# The sanitizer build's fault and kill sweeps run a thinned sample of their
# runs; PERLIX_WHOLE_SWEEPS=1 runs every one there too (several times longer).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages

jobs=$(perlix_jobs)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each stage's time, printed again together at the end.
stage_names=()
stage_seconds=()
stage_started=$SECONDS
stage_name=""
stage() {
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((SECONDS - stage_started)))
  fi
  stage_name=$1
  stage_started=$SECONDS
  [ -n "$1" ] && echo "== $1 =="
  return 0
}
print_stage_times() {
  stage ""
  echo "== Stage times =="
  local i
  for i in "${!stage_names[@]}"; do
    printf '%6ds  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
  done
  printf '%6ds  %s\n' "$SECONDS" "in all"
}

# Each test executable runs as this many CTest shards: enough to keep the
# cores busy, few enough that starting processes costs little.
shards=${PERLIX_TEST_SHARDS:-4}

stage "Formatting (clang-format, the root .clang-format)"
# The tracked files; outside a git checkout, the sources under the project's
# directories.
source_files() {
  git ls-files -z -- '*.cpp' '*.h' 2>/dev/null ||
    find app dbui reports grid database engine kq platform tests bench fuzz \
      \( -name '*.cpp' -o -name '*.h' \) -type f -print0 2>/dev/null || true
}
if ! report=$(source_files | xargs -0 -r clang-format --dry-run -Werror 2>&1); then
  echo "These files differ from the house style (run clang-format -i on them):"
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' ||
    echo "$report"
  exit 1
fi
echo "Every tracked .cpp and .h file is formatted."

# One clang build serves the fuzz targets and the sanitizer tests: every
# library is built once with AddressSanitizer, UndefinedBehaviorSanitizer and
# the fuzzers' coverage, and linked both into the fuzz targets and into the
# test executables. -O1 keeps the sanitizers' stack traces readable while
# running the tests several times faster than -O0. The tests' own code,
# which takes longer to compile than it runs, is built at -O0 in both builds;
# the libraries it tests keep their build's level. lld links the sanitized
# executables several times faster than the default linker.
stage "Build with clang, AddressSanitizer and UndefinedBehaviorSanitizer (fuzz targets and tests)"
perlix_configure build/sanitize \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DPERLIX_TEST_COMPILE_OPTIONS=-O0 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPERLIX_SANITIZE=ON -DPERLIX_BUILD_FUZZ=ON -DPERLIX_BUILD_TESTS=ON -DPERLIX_BUILD_BENCH=OFF \
  -DPERLIX_BUILD_GUI=ON -DPERLIX_TEST_SHARDS="$shards"
cmake --build build/sanitize -j "$jobs"

stage "Fuzz targets (libFuzzer), side by side"
# Inputs that crash or hang a target are kept under build/sanitize/artifacts;
# each run mutates a copy of the seed corpus, never the corpus itself.
# The seed is fixed, so a run tries the same inputs each time and a slower
# machine tries a prefix of them: the same tree passes or fails alike
# everywhere. Longer runs with other seeds are for finding new faults.
rm -rf build/sanitize/artifacts build/sanitize/work
mkdir -p build/sanitize/work
run_fuzz_target() {
  local target=$1
  local name corpus work artifacts log
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  # Absolute, since a target may change its working folder (the journal
  # target works inside a scratch folder of its own).
  work="$PWD/build/sanitize/work/$name"
  artifacts="$PWD/build/sanitize/artifacts/$name"
  log="build/sanitize/work/$name.log"
  mkdir -p "$work" "$artifacts"
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  if "$target" -seed="${PERLIX_FUZZ_SEED:-1}" -runs="${PERLIX_FUZZ_RUNS:-30000}" \
    -max_total_time="${PERLIX_FUZZ_SECONDS:-5}" \
    -timeout="${PERLIX_FUZZ_TIMEOUT:-10}" -print_final_stats=0 \
    -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1; then
    echo "-- $name: $(tail -n 1 "$log")"
  else
    echo "FAILED $name" >"build/sanitize/work/$name.failed"
    echo "-- $name: FAILED"
  fi
}
export -f run_fuzz_target
fuzz_targets=(build/sanitize/fuzz/fuzz_*)
if [ -x "${fuzz_targets[0]}" ]; then
  printf '%s\0' "${fuzz_targets[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'run_fuzz_target "$1"' _ {}
  if compgen -G "build/sanitize/work/*.failed" >/dev/null; then
    for failed in build/sanitize/work/*.failed; do
      name=$(basename "$failed" .failed)
      cat "build/sanitize/work/$name.log"
      echo
      echo "$name failed; the input is kept in build/sanitize/artifacts/$name:"
      ls -l "build/sanitize/artifacts/$name"
    done
    exit 1
  fi
fi

stage "Tests of the sanitizer build"
# Only the failures and the summary of this run are shown; the normal build's
# run below lists every test.
if ! (cd build/sanitize && ctest --no-tests=error --output-on-failure -j "$jobs" >ctest.log 2>&1); then
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' build/sanitize/ctest.log
  echo
  echo "The sanitizer build's tests failed."
  exit 1
fi
tail -n 3 build/sanitize/ctest.log

# The benchmarks are built here only, and run by hand.
stage "Normal build (tests and benchmarks)"
perlix_configure build/release \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPERLIX_TEST_COMPILE_OPTIONS=-O0 \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_TESTS=ON -DPERLIX_BUILD_BENCH=ON \
  -DPERLIX_BUILD_FUZZ=OFF -DPERLIX_BUILD_GUI=ON -DPERLIX_TEST_SHARDS="$shards"
cmake --build build/release -j "$jobs"

stage "Tests of the normal build"
status=0
# Most of this build's test time is X tests waiting on their X server and
# their own pauses: CTest gives each test that computes one of the cores
# and each X test one of twice as many displays (cmake/Perlix.cmake), so
# that the X tests wait beside the computing ones. Those that keep two
# cores busy take two, so there are at least two.
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}], "displays": [{"id": "0", "slots": %d}]}]}\n' \
  "$((jobs > 2 ? jobs : 2))" "$((2 * jobs))" >build/release/resources.json
(cd build/release &&
  ctest --no-tests=error --output-on-failure -j "$((3 * jobs))" --resource-spec-file resources.json) |
  tee build/release/ctest.log ||
  status=$?

# A developer's own optimised build compiles the tests' sources at the build
# type's level too, with every warning an error; GCC's optimiser warnings
# there are what CI's -O0 test code never meets. One test executable is
# built and run that way: its libraries are compiled as in the normal build
# above, so the compiler cache serves them and only the test sources cost.
stage "Optimised test sources (GCC, the build type's level)"
perlix_configure build/optimised \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPERLIX_TEST_COMPILE_OPTIONS= \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_TESTS=ON -DPERLIX_BUILD_BENCH=OFF \
  -DPERLIX_BUILD_FUZZ=OFF -DPERLIX_BUILD_GUI=ON -DPERLIX_TEST_SHARDS=1
if cmake --build build/optimised -j "$jobs" --target test_kq_core; then
  (cd build/optimised/tests/kq/core && ./test_kq_core --gtest_brief=1) >build/optimised/test_kq_core.log 2>&1 ||
    { cat build/optimised/test_kq_core.log; status=1; }
  tail -n 1 build/optimised/test_kq_core.log
else
  echo "The optimised test sources did not build."
  status=1
fi
print_stage_times
# The last lines: CTest's summary of the normal build, then every case its
# executables ran, counted from their own reports.
grep -E 'tests passed|tests failed out of' build/release/ctest.log | tail -n 1
awk '/^\[  PASSED  \] [0-9]+ test/ {p += $4}
     /^\[  FAILED  \] [0-9]+ test/ {f += $4}
     /^\[  SKIPPED \] [0-9]+ test/ {s += $4}
     END {printf "cases: %d passed, %d failed, %d skipped\n", p, f, s}' \
  build/release/Testing/Temporary/LastTest.log
exit "$status"
