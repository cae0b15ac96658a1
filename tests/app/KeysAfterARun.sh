#!/usr/bin/env bash
# The keys after a run under a real window manager (Xvfb and openbox), with
# the real mouse and keyboard (xdotool), on the program itself and a fresh
# home: Male and the first site picked with the mouse, then a run started
# each way (F9, Session > Execute, the tool bar's Execute, Alt+S and Enter
# on Execute); after each, F1 must open the page of the report grid, which
# has the focus ("Life tables"); Alt+F4 closes the help window again.
# A run this short shows and hides the progress window before the window
# manager's answer to its show arrives; that answer used to take the keys
# to the hidden window. Each start is tried Rounds times (3 unless given).
# Usage: KeysAfterARun.sh <perlix> [rounds]
# Ends with 77 (skipped) when Xvfb, openbox, xprop or xdotool is missing.
set -uo pipefail
program=$1
rounds=${2:-3}
source "$(dirname "$0")/XSession.sh" keys xdotool -- "$@"

start_main "$program"
# The splash screen goes by itself.
sleep 3
# The parameters: the variable list's first two lines (Sex, Site) and the
# value list's first line, in the window's own coordinates.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.4; }
click 24 90
click 362 91
click 24 103
click 362 91

# start <way>: starts a run the way named.
start() {
  case $1 in
  F9) xdotool key F9 ;;
  menu)
    # Session in the menu bar, then its first item, Execute.
    xdotool mousemove --window "$main" 135 8 click 1
    sleep 0.4
    xdotool mousemove --window "$main" 154 28 click 1
    ;;
  toolbar) xdotool mousemove --window "$main" 123 32 click 1 ;;
  enter)
    xdotool key alt+s
    sleep 0.4
    xdotool key Return
    ;;
  esac
}

tries=0
dead=0
for way in F9 menu toolbar enter; do
  for round in $(seq "$rounds"); do
    tries=$((tries + 1))
    start "$way"
    sleep 1.5
    # The mouse rests away from the windows, so that nothing it is over
    # takes the keys.
    xdotool mousemove 5 5
    xdotool key F1
    help=$(window_starting "Perlix Help" 20)
    if [ -z "$help" ]; then
      dead=$((dead + 1))
      fail "$way, round $round: F1 after the run opened nothing"
      # A click on the menu bar gives the keys back, for the next try.
      xdotool mousemove --window "$main" 300 10 click 1 key Escape
      sleep 0.4
      continue
    fi
    title=$(xdotool getwindowname "$help")
    [ "$title" = "Perlix Help - Life tables" ] ||
      fail "$way, round $round: F1 opened \"$title\", not the page of the report grid"
    # The help window goes, and the window manager gives the main window
    # the keys again.
    xdotool key alt+F4
    sleep 0.5
  done
done
echo "keys after a run: $tries runs, $dead with the keys lost"
end_program
exit $failed
