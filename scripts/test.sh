#!/usr/bin/env bash
# Installs what is needed, then checks the formatting and builds and runs
# every test: the fuzz targets for a short time, the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the normal build.
# Exits non-zero when anything fails; the last line is CTest's summary of the
# normal build.
#
# Each build has its own directory (build/fuzz, build/sanitize, build/release)
# and is configured with every option given, so that a directory another
# script configured (scripts/run.sh builds in build/run) never changes what
# is built here. CTest fails a run that finds no tests.
#
# PERLIX_JOBS sets the number of parallel jobs (default: every core);
# PERLIX_FUZZ_RUNS the inputs each fuzz target tries (default 30000),
# PERLIX_FUZZ_SECONDS the most time it may take for them (default 20),
# PERLIX_FUZZ_SEED the seed of its mutations (default 1) and
# PERLIX_FUZZ_TIMEOUT the seconds one input may take (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages

jobs=$(perlix_jobs)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== Formatting (clang-format, the root .clang-format) =="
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

if compgen -G "fuzz/*/CMakeLists.txt" >/dev/null || compgen -G "fuzz/*/*/CMakeLists.txt" >/dev/null; then
  echo "== Fuzz targets (libFuzzer, AddressSanitizer) =="
  perlix_configure build/fuzz \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPERLIX_BUILD_FUZZ=ON -DPERLIX_BUILD_TESTS=OFF -DPERLIX_BUILD_BENCH=OFF \
    -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_GUI=ON
  cmake --build build/fuzz -j "$jobs" --target fuzz_all
  # Inputs that crash or hang a target are kept under build/fuzz/artifacts;
  # each run mutates a copy of the seed corpus, never the corpus itself.
  # The seed is fixed, so a run tries the same inputs each time and a slower
  # machine tries a prefix of them: the same tree passes or fails alike
  # everywhere. Longer runs with other seeds are for finding new faults.
  rm -rf build/fuzz/artifacts build/fuzz/work
  # Targets whose known fault is still open are built but not run, so that a
  # finding already on record does not hide new ones.
  known_open=""
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    if [[ " $known_open " == *" $name "* ]]; then
      echo "-- $name: not run (known open fault)"
      continue
    fi
    corpus="fuzz/corpus/${name#fuzz_}"
    work="build/fuzz/work/$name"
    artifacts="build/fuzz/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
    echo "-- $name"
    log="build/fuzz/work/$name.log"
    if ! "$target" -seed="${PERLIX_FUZZ_SEED:-1}" -runs="${PERLIX_FUZZ_RUNS:-30000}" \
      -max_total_time="${PERLIX_FUZZ_SECONDS:-20}" \
      -timeout="${PERLIX_FUZZ_TIMEOUT:-10}" -print_final_stats=0 \
      -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1; then
      cat "$log"
      echo
      echo "$name failed; the input is kept in $artifacts:"
      ls -l "$artifacts"
      exit 1
    fi
    tail -n 2 "$log"
  done
fi

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer =="
perlix_configure build/sanitize \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DPERLIX_SANITIZE=ON -DPERLIX_BUILD_TESTS=ON -DPERLIX_BUILD_BENCH=OFF \
  -DPERLIX_BUILD_FUZZ=OFF -DPERLIX_BUILD_GUI=ON
cmake --build build/sanitize -j "$jobs"
# Only the failures and the summary of this run are shown; the normal build's
# run below lists every test.
if ! (cd build/sanitize && ctest --no-tests=error --output-on-failure -j "$jobs" >ctest.log 2>&1); then
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' build/sanitize/ctest.log
  echo
  echo "The sanitizer build's tests failed."
  exit 1
fi
tail -n 3 build/sanitize/ctest.log

echo "== Normal build =="
perlix_configure build/release \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_TESTS=ON -DPERLIX_BUILD_BENCH=ON \
  -DPERLIX_BUILD_FUZZ=OFF -DPERLIX_BUILD_GUI=ON
cmake --build build/release -j "$jobs"
cd build/release
ctest --no-tests=error --output-on-failure -j "$jobs"
