#!/usr/bin/env bash
# Lists the classes and structs that the shipped headers declare (with a
# body, at namespace level) and that docs/ARCHITECTURE.md does not name as
# `Name` in its section of the header's directory ("### `dir/`" under
# "Every class in its room"). Prints "file: Name" for each, then the count;
# exits 1 when any is missing.
# Usage: scripts/architecture-check.sh [doc]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
doc=${1:-docs/ARCHITECTURE.md}

declared() {
  git ls-files -- 'app/*.h' 'dbui/*.h' 'reports/*.h' 'grid/*.h' 'database/*.h' 'engine/*.h' \
    'kq/*.h' 'platform/*.h' |
    xargs grep -HE '^(template ?<[^>]*> ?)?(class|struct) +[A-Za-z_][A-Za-z_0-9]*(<[^>]*>)?( +final)? *(:[^;]*)?(\{.*)?$' |
    sed -E 's/^([^:]*):(template ?<[^>]*> ?)?(class|struct) +([A-Za-z_][A-Za-z_0-9]*).*/\1 \4/' |
    sort -u
}

# "dir name" for every name a directory's section lists.
named() {
  awk '
    /^## / { inside = ($0 ~ /^## Every class in its room/); next }
    inside && /^### `/ { dir = $2; gsub(/`/, "", dir); sub(/\/$/, "", dir); next }
    inside && dir != "" {
      line = $0
      while (match(line, /`[A-Za-z_][A-Za-z_0-9]*`/)) {
        print dir "/ " substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$doc"
}

listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
named | sort -u >"$listed"
declared | awk -v listed="$listed" -v doc="$doc" '
  BEGIN { while ((getline line < listed) > 0) have[line] = 1 }
  {
    dir = $1
    sub(/\/[^\/]*$/, "", dir)
    if (!((dir "/ " $2) in have)) {
      print $1 ": " $2
      missing++
    }
  }
  END {
    print missing + 0 " declared classes not named in their directory'"'"'s section of " doc
    exit missing > 0
  }'
