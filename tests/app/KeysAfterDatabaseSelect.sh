#!/usr/bin/env bash
# The keys after Database > Select under a real window manager (Xvfb and
# openbox) and the real keyboard (xdotool), on the program itself, a fresh
# home and a machine kept busy: a value is picked with the mouse, so that
# the selection asks "Warning" whether to keep it; then, Rounds times,
# Ctrl+D, Home (the shipped database), Enter (OK: the database loads behind
# a short-lived "Loading" window) and w at once, Enter on the warning, and
# Alt+V at once: the View menu must open, and the shipped database must be
# the one loaded, though a user database beside it, "Widths", begins with
# the w typed after Enter. Each window that closes on the way (the warning, the loading
# window, the selection) must leave the keys with the window under it,
# whatever order the window manager takes them in; the loading window,
# shown and gone within one piece of work, used to leave the keys with
# the window manager and none of the program's windows.
# Then, Others times, a message box over a dialog: Session > Options, its
# protected databases' folder emptied and Enter, which the "Invalid
# Directory" box refuses; then Enter on the box, Escape (Cancel) and Alt+V
# at once: the box, then the dialog, must each leave the keys with the
# window under it, and the View menu must open.
# Two loops keep two cores busy meanwhile (Busy, 2 unless given), so that
# the window manager answers late, as on a loaded machine.
# Usage: KeysAfterDatabaseSelect.sh <perlix> [rounds] [busy] [others]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
rounds=${2:-40}
busy=${3:-2}
others=${4:-10}
source "$(dirname "$0")/XSession.sh" select xdotool xwininfo -- "$@"

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

write_user_database 1 "Widths" ud000
shipped='"Scotland 2012-2016"'
start_main "$program"
# The splash screen goes by itself.
sleep 3
# Sex, then its first value: a selection the warning asks about.
xdotool mousemove --window "$main" 24 90 click 1
sleep 0.4
xdotool mousemove --window "$main" 362 91 click 1
sleep 0.4
xdotool mousemove 5 5

lost=0
others_loaded=0
for round in $(seq "$rounds"); do
  xdotool key ctrl+d
  select=$(window_starting "Select Database" 100) || {
    fail "round $round: Ctrl+D opened no \"Select Database\""
    break
  }
  # Enter once the selection has the keys, as a user waits for them.
  focused "$select" || {
    fail "round $round: the keys did not come to \"Select Database\""
    break
  }
  xdotool key Home
  sleep 0.3
  xdotool key Return w
  warning=$(window_starting "Warning" 100) || {
    fail "round $round: no warning about the selection"
    break
  }
  focused "$warning" || {
    fail "round $round: the keys did not come to the warning"
    break
  }
  xdotool key Return alt+v
  if ! menu_open 30; then
    lost=$((lost + 1))
    fail "round $round: Alt+V right after the selection opened no menu (the keys are with window $(xdotool getwindowfocus 2>/dev/null), the main window is $main)"
    # A click on the main window's caption gives the keys back, for the
    # next round.
    xdotool mousemove --window "$main" 300 -10 click 1 mousemove 5 5
    sleep 0.5
    continue
  fi
  menu_closed
  title=$(xdotool getwindowname "$main" 2>/dev/null)
  if [ "${title%"$shipped"}" = "$title" ]; then
    others_loaded=$((others_loaded + 1))
    fail "round $round: another database was loaded: the main window's title is \"$title\""
  fi
done
echo "keys after the database selection: $round rounds, $lost with the keys lost, $others_loaded with another database loaded"

lost_after_box=0
for round in $(seq "$others"); do
  xdotool key alt+s
  sleep 0.3
  xdotool key o
  options=$(window_starting "Options" 100) || {
    fail "message round $round: Session > Options opened no \"Options\""
    break
  }
  focused "$options" || {
    fail "message round $round: the keys did not come to \"Options\""
    break
  }
  # The first page's first box: the protected databases' folder.
  xdotool key ctrl+a BackSpace Return
  box=$(window_starting "Invalid Directory" 100) || {
    fail "message round $round: an empty folder brought no \"Invalid Directory\""
    break
  }
  focused "$box" || {
    fail "message round $round: the keys did not come to the message box"
    break
  }
  xdotool key Return Escape alt+v
  if ! menu_open 30; then
    lost_after_box=$((lost_after_box + 1))
    fail "message round $round: Enter, Escape and Alt+V after the message box opened no menu (the keys are with window $(xdotool getwindowfocus 2>/dev/null), the main window is $main)"
    # Whatever is still open closes; a click on the main window's caption
    # gives the keys back, for the next round.
    for _ in 1 2; do
      window_starting "Invalid Directory" 1 >/dev/null && xdotool key Return
      sleep 0.3
      window_starting "Options" 1 >/dev/null && xdotool key Escape
      sleep 0.3
    done
    xdotool mousemove --window "$main" 300 -10 click 1 mousemove 5 5
    sleep 0.5
    continue
  fi
  menu_closed
done
echo "keys after a message box over a dialog: $others rounds, $lost_after_box with the keys lost"
end_program
exit $failed
