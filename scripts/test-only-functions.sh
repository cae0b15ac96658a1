#!/usr/bin/env bash
# Counts the functions of the shipped libraries that only tests, benchmarks
# and fuzz targets call, in a built tree. Usage:
#   scripts/test-only-functions.sh [BUILD_DIR] [--list]
# default build/dev (built with the tests and, for their calls to count, the
# benchmarks). Prints the count per library and in all; --list also names
# each function.
#
# How it counts: a function is one strong text symbol (nm type T) defined by
# a shipped static library, that is every lib*.a of the build outside
# tests/, bench/, fuzz/ and the testing libraries. It is called by shipped
# code when a relocation of a shipped library's object, or of the program's
# own main, names it (a call, an address taken, a vtable slot); it is called
# by tests when a relocation of an object under tests/, bench/ or fuzz/ or of
# a testing library names it. The count is of those called by tests and not
# by shipped code. A call the compiler inlined within its own file leaves no
# relocation, so such a function may count although shipped code calls it.
set -euo pipefail
build=${1:-build/dev}
list=${2:-}
[ -d "$build" ] || { echo "no build directory $build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shipped=$(find "$build" -name 'lib*.a' -not -path "$build/tests/*" -not -path "$build/bench/*" \
    -not -path "$build/fuzz/*" -not -path '*/testing/*' | sort)
[ -n "$shipped" ] || { echo "no shipped libraries under $build" >&2; exit 2; }
program_main=$(find "$build/app" -path '*perlix.dir/main.cpp.o' 2>/dev/null || true)
test_side=$( (find "$build/tests" "$build/bench" "$build/fuzz" -name '*.o' 2>/dev/null || true
    find "$build" -path '*/testing/*' -name '*.a') | sort)

# The symbols a list of objects or archives names in its relocations.
referenced() {
    xargs -r objdump -r 2>/dev/null |
        awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ { s = $3; sub(/[-+]0x[0-9a-f]+$/, "", s); print s }' |
        sort -u
}

for lib in $shipped; do
    name=$(basename "$lib" .a)
    nm --defined-only "$lib" 2>/dev/null | awk -v lib="${name#lib}" '$2 == "T" { print $3, lib }'
done | sort -k1,1 -u >"$work/defined"
echo "$shipped $program_main" | tr ' ' '\n' | grep . | referenced >"$work/shipped_refs"
echo "$test_side" | grep . | referenced >"$work/test_refs"

join "$work/defined" "$work/test_refs" | join -v1 - "$work/shipped_refs" >"$work/only"
awk '{ n[$2]++ } END { for (l in n) printf "%-16s %d\n", l, n[l] }' "$work/only" | sort
echo "in all: $(wc -l <"$work/only") functions of the shipped libraries are called only by tests"
if [ "$list" = "--list" ]; then
    awk '{ print $2, $1 }' "$work/only" | sort | while read -r lib sym; do
        echo "$lib $(echo "$sym" | c++filt)"
    done
fi
