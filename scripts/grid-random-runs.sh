#!/usr/bin/env bash
# The grid's randomized input test, long and on many seeds, by hand (CI runs
# it short on one seed). Usage:
#   scripts/grid-random-runs.sh [BUILD_DIR] [FIRST_SEED] [SEEDS] [STEPS] [JOBS]
# defaults: build/dev, 1, 12, 100000, 4. Prints one line per seed and ends
# with "N passed, N failed"; a failing seed is run again by hand with
# PERLIX_GRID_RANDOM_TRAIL=30 to name its last 30 steps, each with the grid's
# state and the current cell's buffer, store and edit box after it. The long
# runs go through both builds:
#   scripts/grid-random-runs.sh build/dev
#   scripts/grid-random-runs.sh build/sanitize
# the second with AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitizer build of scripts/test.sh, or one of only test_grid_control),
# where a step that reads freed or wild memory stops the run at once.
set -u
build=${1:-build/dev}
first=${2:-1}
seeds=${3:-12}
steps=${4:-100000}
jobs=${5:-4}
test_bin="$build/tests/grid/control/test_grid_control"
[ -x "$test_bin" ] || { echo "no $test_bin: build test_grid_control first" >&2; exit 2; }
logs=$(mktemp -d)
# As the sanitizer tests of scripts/test.sh run; a plain build ignores them.
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_seed() {
    if QT_QPA_PLATFORM=offscreen PERLIX_GRID_RANDOM_SEED=$1 PERLIX_GRID_RANDOM_STEPS=$2 \
        "$3" --gtest_filter=RandomInput.EveryStepLeavesTheGridSound >"$4/$1.log" 2>&1; then
        echo "seed $1: $2 steps, every step sound"
    else
        echo "seed $1: FAILED"
        grep -A3 "Failure" "$4/$1.log" | head -8
    fi
}
export -f run_seed
seq "$first" $((first + seeds - 1)) |
    xargs -P "$jobs" -I{} bash -c "run_seed {} $steps $test_bin $logs" | tee "$logs/all"
failed=$(grep -c "FAILED" "$logs/all")
echo "$((seeds - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
