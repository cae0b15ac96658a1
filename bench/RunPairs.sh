#!/usr/bin/env bash
# Runs the benchmark pairs of bench/README.md pinned to one processor, the
# repetitions interleaved at random, and prints each benchmark's median CPU
# time in milliseconds with its coefficient of variation.
# Usage: RunPairs.sh <build dir> [repetitions] [cpu] [binary filter]
set -euo pipefail
build=$1
reps=${2:-9}
cpu=${3:-0}
only=${4:-}

run() {
  local binary=$1 filter=$2
  [[ -n "$only" && "$binary" != *"$only"* ]] && return 0
  taskset -c "$cpu" "$build/bench/$binary" --benchmark_filter="$filter" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
      # name,iterations,real_time,cpu_time,time_unit,...: the CPU times in
      # milliseconds, and the spread as the standard deviation over the mean.
      function ms(t, unit) { return unit == "us" ? t / 1000 : unit == "ns" ? t / 1e6 : unit == "s" ? t * 1000 : t }
      { name = $1; gsub(/"/, "", name); kind = name; sub(/.*_/, "", kind); sub(/_[a-z]+$/, "", name) }
      kind == "median" { median[name] = ms($4, $5); order[++n] = name }
      kind == "mean" { mean[name] = ms($4, $5) }
      kind == "stddev" { spread[name] = ms($4, $5) }
      END {
        for (i = 1; i <= n; ++i) {
          name = order[i]
          printf "%-40s %12.3f ms  cv %5.1f%%\n", name, median[name], 100 * spread[name] / mean[name]
        }
      }'
}

run database/bench_database 'OpenUserDatabase|PlainOpenPass'
run dbui/bench_dbui 'SaveOneCohort|PlainRewriteOneCohort|SaveEveryCohort|PlainRewriteLoop'
run kq/clustered/bench_kq_cbf 'CBFRead|PlainFreadDecode|CBFWrite|PlainFwriteEncode'
run kq/text/bench_kq_text 'GZip|PlainGz'
run kq/text/bench_kq_index 'IndexBuild|MapBuild'
