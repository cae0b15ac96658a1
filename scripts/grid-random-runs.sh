#!/usr/bin/env bash
# The grid's randomized input test, long and on many seeds, by hand (CI runs
# it short on one seed). Usage:
#   scripts/grid-random-runs.sh [BUILD_DIR] [FIRST_SEED] [SEEDS] [STEPS] [JOBS]
# defaults: build/dev, 1, 20, 10000, 4. Prints one line per seed and ends
# with "N passed, N failed".
set -u
build=${1:-build/dev}
first=${2:-1}
seeds=${3:-20}
steps=${4:-10000}
jobs=${5:-4}
test_bin="$build/tests/grid/control/test_grid_control"
[ -x "$test_bin" ] || { echo "no $test_bin: build test_grid_control first" >&2; exit 2; }
logs=$(mktemp -d)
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
