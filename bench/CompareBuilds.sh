#!/usr/bin/env bash
# Runs the index, open and first-search pairs of two builds of the program in
# alternation, round after round, pinned to one processor, and prints each
# benchmark's median CPU time in milliseconds over the rounds for both
# builds, with the spread of the rounds ((max - min) / median).
# Usage: CompareBuilds.sh <before build dir> <after build dir> [rounds] [cpu]
#        [least seconds per benchmark and round] [runs naming this only]
set -euo pipefail
before=$1
after=$2
rounds=${3:-9}
cpu=${4:-0}
min_time=${5:-0.5}
only=${6:-}

# The binaries are copied first, so that a rebuild during the rounds changes
# neither side.
copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
for side in before after; do
  dir=${!side}
  cp "$dir/bench/kq/text/bench_kq_index" "$copies/bench_kq_index.$side"
  cp "$dir/bench/database/bench_database" "$copies/bench_database.$side"
done

# The rounds as CSV lines, each led by its side; kept beside the table.
rounds_csv=${ROUNDS_CSV:-$copies/rounds.csv}
# Each run: a binary and the benchmarks it runs. The CSV report wants the
# same counters in every benchmark of a run, so the first-search pairs,
# which count what they find, run on their own.
runs=(
  "bench_kq_index|IndexBuildGrowth|PlainSortBuild"
  "bench_database|OpenUserDatabase|PlainOpenPass"
  "bench_database|FirstSearchBuildingIndexes|FirstBuildPlainPass"
)
for round in $(seq "$rounds"); do
  for side in before after; do
    for run in "${runs[@]}"; do
      binary=${run%%|*}
      [[ -n "$only" && "$run" != *"$only"* ]] && continue
      taskset -c "$cpu" "$copies/$binary.$side" --benchmark_filter="${run#*|}" \
        --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null |
        sed "s|^|$side,|" || echo "round $round: $binary ($side) failed" >&2
    done
  done
done > "$rounds_csv"

awk -F, '
  # side,name,iterations,real_time,cpu_time,time_unit,...
  function ms(t, unit) { return unit == "us" ? t / 1000 : unit == "ns" ? t / 1e6 : unit == "s" ? t * 1000 : t }
  function median(list, n,    sorted, i, j, t) {
    for (i = 1; i <= n; ++i) sorted[i] = list[i]
    for (i = 2; i <= n; ++i)
      for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
  }
  $2 == "name" { next }
  {
    name = $2; gsub(/"/, "", name); key = $1 SUBSEP name
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    count[key]++; times[key, count[key]] = ms($5, $6)
    if (count[key] == 1 || ms($5, $6) < low[key]) low[key] = ms($5, $6)
    if (count[key] == 1 || ms($5, $6) > high[key]) high[key] = ms($5, $6)
  }
  END {
    printf "%-58s %11s %11s %7s %15s\n", "benchmark", "before ms", "after ms", "ratio", "spread b / a"
    for (i = 1; i <= names; ++i) {
      name = order[i]
      for (s = 0; s < 2; ++s) {
        side = s ? "after" : "before"; key = side SUBSEP name; n = count[key]
        delete list
        for (r = 1; r <= n; ++r) list[r] = times[key, r]
        m[side] = median(list, n)
        spread[side] = m[side] > 0 ? 100 * (high[key] - low[key]) / m[side] : 0
      }
      ratio = m["before"] > 0 ? m["after"] / m["before"] : 0
      printf "%-58s %11.3f %11.3f %7.2f %6.0f%% / %3.0f%%\n", name, m["before"], m["after"], ratio,
        spread["before"], spread["after"]
    }
  }' "$rounds_csv"
