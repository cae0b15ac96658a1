#!/usr/bin/env bash
# A number that Edit Data refuses, left with the real mouse and keyboard
# (xdotool) under a real window manager (Xvfb and openbox), on the program
# itself and a fresh home. A database of counts with a cohort variable
# (Sex: Male, Female) is defined through the windows; then, in Edit Data,
# each round types a count the cell refuses (too large, or none) into
# (Male, age 0, Cancer Mortality) and tries to leave the cell one way: a
# click on another value, a click on OK, the accelerator Alt+O, a click on
# the main window's drop-down behind (Edit Data is modal). Tab never leaves
# the window, and the tests of the window itself walk it.
# After each, the refusal is told once ("Invalid Data") and nothing else
# happens: no other window, the data file as it was. The keys are still in
# the cell and the window still on Male: the refused text is typed over
# with a count of the round's own and Apply saves it, and the data file
# must then differ from the one before only in the first line's count.
# Last, Cancel, Alt+C and the title bar's close box close the window at
# once, untold, and save nothing; it opens again on the saved numbers.
# A message box under a window manager gives the keys back to the window
# only some time after it has gone; the click that asked for the focus used
# to act then (a value picked, Alt+O's OK clicked: the refusal told twice),
# Cancel's click was lost to the message, and a refused number left by
# the close box was refused again as the window opened next.
# Usage: RefusedCellEdit.sh <perlix> [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
shots=${2:-}
source "$(dirname "$0")/XSession.sh" refused xdotool xwininfo -- "$@"

start_main "$program"
# The splash screen goes by itself meanwhile: it stands under the
# windows the program opens.
sleep 0.5

# The database: age, sex, cancer deaths, all deaths and population, fixed
# width as Perlix writes them back.
printf '%s\n' 0,1,5,20,1000 5,1,6,21,1100 10,1,7,22,1200 0,2,3,18,1050 5,2,4,19,1150 \
  10,2,5,20,1250 >"$home/Documents/sexes.csv"
key() {
  xdotool key "$@"
  sleep 0.15
}

key alt+d
key u
window_starting "Select Data File" >/dev/null || fail "no file dialog"
xdotool type sexes.csv
key Return
define=$(window_starting "Define Database: sexes.csv")
[ -n "$define" ] || { fail "the define window did not show"; exit 1; }
sleep 0.5
# The name, the fourth layout (counts, mortality only), then the cohort
# variable and its two values.
xdotool type Walk
key Tab Tab Down Down Down Down
key alt+a
window_starting "Edit Cohort Variable" >/dev/null || { fail "no Edit Cohort Variable"; exit 1; }
xdotool type Sex
for value in 1:Male 2:Female; do
  key alt+d
  window_starting "Enter New Format" >/dev/null || { fail "no Enter New Format"; exit 1; }
  xdotool type "${value%%:*}"
  key Tab
  xdotool type "${value#*:}"
  key Return
done
key alt+o
# Each variable's letter from its cell's list: the first required
# variable's name cell, then the letter cells down, then the cohort
# variable's.
pick() {
  local downs=$1
  xdotool key F4
  sleep 0.3
  for ((i = 0; i < downs; i++)); do xdotool key Down; done
  key Return
}
xdotool mousemove --window "$define" 56 429 click 1
sleep 0.3
key Right
pick 0
key Down
pick 2
key Down
pick 3
key Down
pick 4
xdotool mousemove --window "$define" 280 429 click 1
sleep 0.3
key Right
pick 1
key alt+o
window_starting 'Perlix 6.3.1 - "Walk"' 50 >/dev/null || { fail "the database was not defined"; exit 1; }
data=$home/Documents/Perlix/data/user/ud000.txd
[ -s "$data" ] || { fail "no data file"; exit 1; }

# Edit Data, the first of the menu's two items starting with E.
open_edit_data() {
  # The keys reach the main window only once the window manager has given
  # them back from the window that closed.
  focused "$main" || fail "the keys did not come back to the main window"
  key alt+d
  key e
  key Return
  edit=$(window_starting "Edit Data - Walk")
  sleep 0.5
  [ -n "$edit" ]
}
open_edit_data || { fail "Edit Data did not show"; exit 1; }
# Points of the window: the variable Sex, the value Female, the cell, OK
# and Cancel.
at() { xdotool mousemove --window "$edit" "$1" "$2" click 1; }
sex=(20 33) female=(289 46) cell=(226 224)
ok=(45 394) cancel=(135 394)

# The windows showing, by title, one a line.
windows() {
  xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
    xdotool getwindowname "$id" 2>/dev/null
  done | sort
}

# refuse <text>: the cell's text replaced by <text>, the edit left open.
refuse() {
  at "${cell[@]}"
  sleep 0.3
  xdotool key End
  xdotool key --repeat 12 BackSpace
  [ -n "$1" ] && xdotool type "$1"
  sleep 0.2
}

# told <gesture>: the refusal told once, its box closed with Enter, and no
# other window than the two.
told() {
  local box
  box=$(window_starting "Invalid Data" 30)
  if [ -z "$box" ]; then
    fail "$1: the refusal was not told"
    return 1
  fi
  xdotool key Return
  # A busy machine takes the box down a while after Enter: looked for
  # before it has gone, the box would be taken for a second one, and the
  # Enter meant for that would press OK.
  window_gone "$box" || fail "$1: the refusal's box stays after Enter"
  # The window manager gives the keys back to Edit Data only after that.
  focused "$edit" || fail "$1: the keys did not come back to Edit Data"
  if window_starting "Invalid Data" 5 >/dev/null; then
    fail "$1: the refusal was told twice: the gesture acted after it"
    key Return
  fi
  local now
  now=$(windows)
  [ "$now" = "$both" ] || fail "$1: the windows are now"$'\n'"$now"
}

# The first line of the data file with Cancer Mortality <count>.
first_line() { printf ' 01%s201000\r' "$1"; }

before=$(cat "$data")
# The values of Sex listed, so that Female is there to click.
at "${sex[@]}"
sleep 0.3
both=$(windows)
count=0
for gesture in value OK alt+o behind; do
  count=$((count + 1))
  case $count in
  1 | 3 | 5) typed=99999999999 ;;
  *) typed="" ;;
  esac
  refuse "$typed"
  case $gesture in
  value) at "${female[@]}" ;;
  OK) at "${ok[@]}" ;;
  alt+o) xdotool key alt+o ;;
  behind) xdotool mousemove --window "$main" 274 32 click 1 ;;
  esac
  if [ "$gesture" = behind ]; then
    # Edit Data is modal: the click does nothing, not even end the edit.
    window_starting "Invalid Data" 8 >/dev/null && fail "behind: the edit was ended" && key Return
  else
    told "$gesture"
  fi
  [ "$count" = 1 ] && [ -n "$shots" ] && screen_shot "$shots/refused_cell_edit.png"
  [ "$(cat "$data")" = "$before" ] || fail "$gesture: the data file changed"
  # The keys are still in the cell, on Male: a count of the round's own
  # (from 1, skipping the 5 the file holds) typed over and saved.
  value=$((count < 5 ? count : count + 1))
  xdotool key --repeat 12 BackSpace
  xdotool type "$value"
  key Return alt+a
  want="$(first_line "$value")"$'\n'"$(printf '%s\n' "$before" | tail -n +2)"
  for _ in $(seq 20); do
    [ "$(cat "$data")" = "$want" ] && break
    sleep 0.1
  done
  if [ "$(cat "$data")" != "$want" ]; then
    fail "$gesture: the count typed after the refusal did not reach (Male, 0) alone:"$'\n'"$(cat "$data")"
    before=$(cat "$data")
  else
    before=$want
  fi
done

# Cancel, its accelerator and the close box close the window at once and
# keep nothing of the edit; the window opens again without a word of it.
for gesture in Cancel alt+c close; do
  case $gesture in
  alt+c) refuse 99999999999 ;;
  *) refuse "" ;;
  esac
  case $gesture in
  Cancel) at "${cancel[@]}" ;;
  alt+c) xdotool key alt+c ;;
  close)
    read -r x y w < <(xwininfo -id "$edit" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} END{print x, y, w}')
    xdotool mousemove $((x + w - 10)) $((y - 12)) click 1
    ;;
  esac
  window_gone "$edit" || fail "$gesture: Edit Data stays open"
  window_starting "Invalid Data" 3 >/dev/null && fail "$gesture: the refusal stood in the way" &&
    key Return
  [ "$(cat "$data")" = "$before" ] || fail "$gesture: the data file changed"
  open_edit_data || { fail "Edit Data did not show again"; break; }
  window_starting "Invalid Data" 3 >/dev/null &&
    fail "$gesture: the number refused before was refused again as the window opened" &&
    key Return
done
echo "refused cell edit: $count gestures, then Cancel, Alt+C and the close box walked"
end_program
exit $failed
