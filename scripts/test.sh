#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the fuzz targets
# for a short time, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the normal build. Exits non-zero when
# anything fails; the last line is CTest's summary of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if compgen -G "fuzz/*/CMakeLists.txt" >/dev/null || compgen -G "fuzz/*/*/CMakeLists.txt" >/dev/null; then
  echo "== Fuzz targets (libFuzzer, AddressSanitizer) =="
  perlix_configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPERLIX_BUILD_FUZZ=ON -DPERLIX_BUILD_TESTS=OFF
  cmake --build build/fuzz -j "$jobs" --target fuzz_all
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
    echo "-- $name"
    "$target" -max_total_time="${PERLIX_FUZZ_SECONDS:-20}" -print_final_stats=0 "$work" 2>&1 | tail -n 3
    rm -rf "$work"
  done
fi

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer =="
perlix_configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPERLIX_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
# Only the failures and the summary of this run are shown; the normal build's
# run below lists every test.
if ! (cd build/sanitize && ctest --output-on-failure -j "$jobs" > ctest.log 2>&1); then
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' build/sanitize/ctest.log
  echo; echo "The sanitizer build's tests failed."
  exit 1
fi
tail -n 3 build/sanitize/ctest.log

echo "== Normal build =="
perlix_configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERLIX_BUILD_BENCH=ON
cmake --build build/release -j "$jobs"
cd build/release
ctest --output-on-failure -j "$jobs"
