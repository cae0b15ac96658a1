#!/usr/bin/env bash
# Times the program's start to its first paint against a bare Qt main
# window's, as whole processes: the program started on a home that already
# holds its settings (a second start) and closed by its scripted input's
# first key, the bare window closed by its own timer at the same moment.
# The two run in turn on one processor, A B A B ..., after a warm-up each;
# prints the median user+system CPU seconds of each and their ratio, for the
# whole process and up to the end of its first paint (which each writes to
# the file PERLIX_FIRST_PAINT_CPU names, in microseconds).
# Usage: StartUpPair.sh <perlix_scripted> <bench_bare_main_window> [runs] [cpu]
# (perlix_scripted: the program's test build beside it, which plays
# PERLIX_INPUT; the shipped program reads no input from its environment)
set -euo pipefail
program=$1
bare=$2
runs=${3:-15}
cpu=${4:-0}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-startup-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home"

start() {
  rm -f "$scratch/painted"
  env -u XDG_DOCUMENTS_DIR HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    QT_QPA_PLATFORM=offscreen PERLIX_INPUT=CloseBox PERLIX_FIRST_PAINT_CPU="$scratch/painted" \
    /usr/bin/time -f "%U %S" -a -o "$1" timeout 60 taskset -c "$cpu" "${@:2}" >/dev/null 2>&1
  awk '{print $1 / 1e6, 0}' "$scratch/painted" >>"$1.painted"
}

# The first start writes the settings; the warm-ups fill the caches.
start "$scratch/warm" "$program"
start "$scratch/warm" "$bare"
for ((i = 0; i < runs; ++i)); do
  start "$scratch/a" "$program"
  start "$scratch/b" "$bare"
done

median() { awk '{print $1 + $2}' "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
a=$(median "$scratch/a")
b=$(median "$scratch/b")
echo "program CPU s (median of $runs): $a"
echo "bare main window CPU s:          $b"
awk -v a="$a" -v b="$b" 'BEGIN {printf "ratio: %.2f\n", a / b}'
a=$(median "$scratch/a.painted")
b=$(median "$scratch/b.painted")
echo "to the first paint, program:     $a"
echo "to the first paint, bare window: $b"
awk -v a="$a" -v b="$b" 'BEGIN {printf "ratio: %.2f\n", a / b}'
