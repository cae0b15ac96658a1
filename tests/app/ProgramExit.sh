#!/usr/bin/env bash
# Starts the program itself on a fresh home, closes it as a user does
# (File > Exit by its keys, the window manager's close box), each on a
# first start and on the start after it, and checks that it ends with
# status 0 having written its settings.
# Usage: ProgramExit.sh <perlix_scripted> (the program's test build, which
# plays PERLIX_INPUT)
set -uo pipefail
program=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-exit-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

run() {
  local home=$1 keys=$2
  env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    PERLIX_INPUT="$keys" timeout 60 "$program" >"$home/out.txt" 2>&1
}

for keys in "Alt+F X" "CloseBox"; do
  home=$scratch/home-${keys//[^A-Za-z]/}
  mkdir -p "$home"
  for start in first second; do
    run "$home" "$keys"
    status=$?
    if [ "$status" -ne 0 ]; then
      echo "FAILED: \"$keys\" on the $start start ended with status $status" >&2
      cat "$home/out.txt" >&2
      failed=1
    fi
    if [ ! -f "$home/.config/Korvo, Inc./Perlix.ini" ]; then
      echo "FAILED: \"$keys\" on the $start start wrote no settings" >&2
      failed=1
    fi
  done
done
exit $failed
