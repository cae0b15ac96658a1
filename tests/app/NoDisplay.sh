#!/usr/bin/env bash
# The program started where there is no display to show its windows on:
# none named at all (Qt left to pick its platform, or told to use X11), or
# one named that nobody serves. Each time it must say that it needs a
# graphical session and how to give it one, and end with status 1, not
# with the window system's abort.
# Usage: NoDisplay.sh <perlix>
set -uo pipefail
program=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-nodisplay-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

# what | the environment's changes
cases=(
  "no display named|"
  "no display named, X11 asked for|QT_QPA_PLATFORM=xcb"
  "a display nobody serves|DISPLAY=:97531"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what settings <<<"$entry"
  before=$failed
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" \
    XDG_CONFIG_HOME="$scratch/.config" $settings timeout 60 "$program" >"$scratch/out.txt" 2>&1
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAILED: $what: the program ended with status $status, not 1" >&2
    failed=1
  fi
  for words in "needs a graphical session" "xvfb-run -a $program"; do
    if ! grep -qF -- "$words" "$scratch/out.txt"; then
      echo "FAILED: $what: the program did not say \"$words\"" >&2
      failed=1
    fi
  done
  [ "$failed" -ne "$before" ] && cat "$scratch/out.txt" >&2
done
exit $failed
