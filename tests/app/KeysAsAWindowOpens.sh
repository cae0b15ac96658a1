#!/usr/bin/env bash
# Keys typed in the same burst as the key that opens a modal window (12 ms
# apart, xdotool's own pace) under a real window manager (Xvfb and
# openbox), on the program itself, a fresh home and a machine kept busy:
# the new window must get them, in the order typed, though the window
# manager hands it the keys late. Each row of the table below is tried
# Tries times (20 unless given) and counts its tries with a key lost:
#   Options by Alt+S O, then Ctrl+A, BackSpace and Enter: the emptied
#     folder brings its "Invalid Directory" box;
#   Select Database by Ctrl+D, View Data (Edit Data's window on the shipped
#     database) by Alt+D V, Print Report Options by Ctrl+P after a run, each
#     then Escape: the window closes again;
#   Define Database by Enter in the file dialog, then Escape: it closes;
#   Enter New Format by Alt+D in Edit Cohort Variable (Define Database >
#     Add), then a number, Tab, a label and Enter: the format is taken, with
#     no "Invalid Entry" box.
# Two loops keep two cores busy meanwhile (Busy, 2 unless given), so that
# the program and the window manager answer late, as on a loaded machine.
# The program must write nothing to its standard error.
# Usage: KeysAsAWindowOpens.sh <perlix> [tries] [busy] [shots]
# (shots: a folder for a picture of the screen at each lost key)
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
tries=${2:-20}
busy=${3:-2}
shots=${4:-}
source "$(dirname "$0")/XSession.sh" opening xdotool xwininfo -- "$@"

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

start_main "$program"
# Age, cancer deaths, all deaths, population, where the file dialog starts.
printf '0,5,20,1000\n5,6,21,1100\n10,7,22,1200\n' >"$home/Documents/counts.csv"
# The splash screen goes by itself.
sleep 3

# gone <title> [tenths]: waits until no visible window's title starts with
# the title (3 s unless given); fails when one still shows.
gone() {
  for _ in $(seq "${2:-30}"); do
    window_starting "$1" 1 >/dev/null || return 0
  done
  return 1
}

# lost_shot: a picture of the screen as a key was lost, when asked for.
lost_shot() {
  [ -z "$shots" ] || screen_shot "$shots/opening_lost_$((++failures)).png"
}

# close_all <titles...>: whatever of them still shows is closed by Escape,
# the last first; a click on the main window's caption then gives it the
# keys back.
close_all() {
  local title id
  for title in "$@"; do
    id=$(window_starting "$title" 1) || continue
    xdotool windowactivate --sync "$id" key Escape 2>/dev/null
    sleep 0.5
  done
  xdotool mousemove --window "$main" 300 -10 click 1 mousemove 5 5
  sleep 0.5
}

# opened_and_closed <title>: the window of that title, opened by the burst
# just typed, closed by its Escape: 0 once it has gone and the main window
# has the keys, 1 when it still shows.
opened_and_closed() {
  if gone "$1" && focused "$main"; then
    return 0
  fi
  lost_shot
  close_all "$1"
  return 1
}

row_options() {
  xdotool key alt+s
  sleep 0.3
  xdotool key o ctrl+a BackSpace Return
  if window_starting "Invalid Directory" 50 >/dev/null; then
    xdotool key Return
    gone "Invalid Directory" && sleep 0.3
    xdotool key Escape
    gone Options && focused "$main" && return 0
    fail "Options: it did not close after its box"
    close_all "Invalid Directory" Options
    return 0
  fi
  lost_shot
  close_all Options
  return 1
}

row_select() {
  xdotool key ctrl+d Escape
  opened_and_closed "Select Database"
}

row_view_data() {
  xdotool key alt+d
  sleep 0.3
  xdotool key v Escape
  opened_and_closed "View Data"
}

row_print_options() {
  xdotool key ctrl+p Escape
  opened_and_closed "Print Report Options"
}

row_define() {
  local dialog
  xdotool key alt+d
  sleep 0.3
  xdotool key u
  dialog=$(window_starting "Select Data File" 100) && focused "$dialog" || {
    fail "Define Database: no file dialog to pick its file in"
    close_all "Select Data File"
    return 2
  }
  xdotool type --delay 30 counts.csv
  sleep 0.3
  xdotool key Return Escape
  opened_and_closed "Define Database"
}

# The format's number: the try's own, so that no two are the same.
format_number=0
row_format() {
  local digits
  format_number=$((format_number + 1))
  digits=$(sed 's/./& /g' <<<"$format_number")
  # shellcheck disable=SC2086 # one key for each digit
  xdotool key alt+d $digits Tab x Return
  if gone "Enter New Format" && ! window_starting "Invalid Entry" 5 >/dev/null &&
    focused "$cohort"; then
    return 0
  fi
  lost_shot
  close_all "Invalid Entry" "Enter New Format"
  xdotool windowactivate --sync "$cohort" 2>/dev/null
  focused "$cohort"
  return 1
}

# The Define Database and Edit Cohort Variable windows the last row types
# in, opened slowly.
open_cohort_variable() {
  local dialog define
  xdotool key alt+d
  sleep 0.3
  xdotool key u
  dialog=$(window_starting "Select Data File" 100) && focused "$dialog" || return 1
  xdotool type --delay 30 counts.csv
  sleep 0.3
  xdotool key Return
  define=$(window_starting "Define Database" 100) && focused "$define" || return 1
  xdotool key alt+a
  cohort=$(window_starting "Edit Cohort Variable" 100) && focused "$cohort"
}

# A run on Male and the first site, picked with the mouse in the main
# window (the variable list's first two lines, the value list's first
# line); printing is offered once it has ended.
run() {
  run_first_cohort
  # Printing is offered once the run has ended.
  for _ in $(seq 10); do
    xdotool key ctrl+p
    if window_starting "Print Report Options" 30 >/dev/null; then
      xdotool key Escape
      gone "Print Report Options" && focused "$main" && return 0
    fi
    sleep 1
  done
  return 1
}

# name | the row's function | what must come first
rows=(
  "Options by Alt+S O, then Ctrl+A BackSpace Enter|row_options|"
  "Select Database by Ctrl+D, then Escape|row_select|"
  "View Data by Alt+D V, then Escape|row_view_data|"
  "Define Database by Enter in its file dialog, then Escape|row_define|"
  "Print Report Options by Ctrl+P, then Escape|row_print_options|run"
  "Enter New Format by Alt+D, then a number, Tab, a label and Enter|row_format|cohort"
)

summary=()
for row in "${rows[@]}"; do
  IFS='|' read -r name try needs <<<"$row"
  case $needs in
  run) run || fail "no run ended, to print its report" ;;
  cohort) open_cohort_variable || {
    fail "Define Database > Add opened no \"Edit Cohort Variable\""
    break
  } ;;
  esac
  lost=0
  for t in $(seq "$tries"); do
    "$try"
    case $? in
    0) ;;
    1)
      lost=$((lost + 1))
      echo "$name: try $t lost a key" >&2
      ;;
    *) break 2 ;;
    esac
    sleep 0.3
  done
  summary+=("$name: $lost of $tries lost")
  [ "$lost" -eq 0 ] || failed=1
done
echo "keys typed as a window opens, $busy cores kept busy:"
printf '  %s\n' "${summary[@]}"
end_program
if [ -s "$scratch/out.txt" ]; then
  echo "FAILED: the program wrote to its terminal:" >&2
  head -20 "$scratch/out.txt" >&2
  failed=1
fi
exit $failed
