#!/usr/bin/env bash
# Enter on the button with the focus presses it, under a real X server with
# openbox and the real keyboard (xdotool), on the program itself and a
# fresh home: in Define Database's Edit Cohort Variable, a name typed, Tab
# Tab to Add and Enter opens Enter New Format; a value, Tab, a label and
# Enter add it; Enter once more accepts the variable with OK (the list has
# the keys after Add), and Define Database has the keys again. Each step
# must show what it opens or closes; where Enter on Add opens nothing,
# Alt+D opens Enter New Format for the steps after, and a window that does
# not show or go otherwise ends the test.
# Usage: EnterOnButtons.sh <perlix> [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
shots=${2:-}
source "$(dirname "$0")/XSession.sh" enterbuttons xdotool xwininfo -- "$@"

start_main "$program"
data_file=counts.csv
printf '0,5,20,1000\n5,6,21,1100\n' >"$home/Documents/$data_file"
# The splash screen goes by itself.
sleep 3

# press <keys>: keys one at a time, as a user types them reading the
# screen.
press() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.4
  done
}

# shows <title> <step> [tenths]: waits (10 s at most, unless told) for the
# window of that title to show; fails when it does not.
shows() {
  window_starting "$1" "${3:-100}" >/dev/null && return 0
  fail "$2: \"$1\" did not show"
  return 1
}

# gone <title>: waits (5 s at most) for the window of that title to go; the
# test ends when it stays.
gone() {
  for _ in $(seq 50); do
    window_starting "$1" 1 >/dev/null || return 0
  done
  fail "$2: \"$1\" stayed open"
  exit 1
}

define_title="Define Database: $data_file"
press alt+d u
shows "Select Data File" "Alt+D U" || exit 1
xdotool type --delay 40 "$data_file"
press Return
shows "$define_title" "the file's name and Enter" || exit 1
define=$(window_starting "$define_title")
# Alt+A is Add of the cohort variables: Edit Cohort Variable, the name
# box with the keys.
press alt+a
shows "Edit Cohort Variable" "Alt+A in Define Database" || exit 1
xdotool type --delay 40 Stage
# Tab to the value list, Tab to Add; Enter presses Add.
press Tab Tab Return
if ! shows "Enter New Format" "Tab Tab Enter (Add) in Edit Cohort Variable" 30; then
  press alt+d
  shows "Enter New Format" "Alt+D (Add) in Edit Cohort Variable" || exit 1
fi
xdotool type --delay 40 1
press Tab
xdotool type --delay 40 Early
press Return
gone "Enter New Format" "Enter in Enter New Format"
[ -n "$shots" ] && screen_shot "$shots/enter_on_buttons_value_added.png"
# The list has the keys: Enter is OK.
press Return
gone "Edit Cohort Variable" "Enter after Add"
focused "$define" || fail "Define Database has not the keys back"
[ -n "$shots" ] && screen_shot "$shots/enter_on_buttons_variable_accepted.png"
echo "enter on buttons: Add pressed by Enter, the variable accepted by Enter"
end_program
exit "$failed"
