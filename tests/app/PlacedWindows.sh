#!/usr/bin/env bash
# Where the program's windows open, as a person sees them under a real
# window manager (Xvfb and openbox, which frames every window), on a fresh
# home and a screen little larger than the main window: on the first start
# the main window is centred on the screen, and each window opened from it
# by its keys (one of each kind: every window is placed by one rule) is
# centred on the window it belongs to, its frame wholly on the screen. The program ends with the main window where it opened; on
# the next start its frame is exactly there, the user sizes and moves it
# and ends the program, and on the third start it is exactly there again;
# a dialog is centred on it each time.
# Usage: PlacedWindows.sh <perlix> [screenshot folder] [few]: with "few"
# (the sanitizer build, whose program starts slowly), the first start opens
# only the first window of the table, as the others do.
# Ends with 77 (skipped) when Xvfb, openbox, xprop or xdotool is missing.
set -uo pipefail
program=$1
shots=${2:-}
few=${3:-}
screen_size=1024x768
source "$(dirname "$0")/XSession.sh" placed xdotool
read -r screen_w screen_h <<<"${screen_size/x/ }"

# frame <id>: the window's frame as "left top width height", once the
# window manager has framed it.
frame() {
  local info extents l r t b
  for _ in $(seq 30); do
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '= .*' | tr -d '=,')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  read -r l r t b <<<"${extents:-0 0 0 0}"
  info=$(xwininfo -id "$1")
  echo "$(($(awk '/Absolute upper-left X/{print $4}' <<<"$info") - l))" \
    "$(($(awk '/Absolute upper-left Y/{print $4}' <<<"$info") - t))" \
    "$(($(awk '/Width:/{print $2}' <<<"$info") + l + r))" \
    "$(($(awk '/Height:/{print $2}' <<<"$info") + t + b))"
}

# settled_frame <id>: the frame once two looks 0.2 s apart agree (at most
# 5 s): on a busy machine a window is still being placed for a while after
# it is mapped.
settled_frame() {
  local last now
  last=$(frame "$1")
  for _ in $(seq 25); do
    sleep 0.2
    now=$(frame "$1")
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$last"
}

# on_screen <what> <frame>
on_screen() {
  local x y w h
  read -r x y w h <<<"$2"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] &&
    [ $((y + h)) -le "$screen_h" ] || fail "$1: frame $2 is not wholly on the ${screen_size} screen"
}

# centred <what> <frame> <around>: the centres at most 2 pixels apart.
centred() {
  local x y w h ax ay aw ah dx dy
  read -r x y w h <<<"$2"
  read -r ax ay aw ah <<<"$3"
  dx=$((2 * x + w - 2 * ax - aw))
  dy=$((2 * y + h - 2 * ay - ah))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] || fail "$1: frame $2 is not centred on $3"
}

# keys | title | keys that close it | the window it belongs to, when not
# the main one. The define window's OK with no column chosen is refused in
# a message box.
# One of each kind the program shows: a dialog of a fixed size, a data
# window the user may size, the help window, Qt's file dialog, a window
# nearly as tall as the screen and a message box over it.
windows=(
  "alt+s o|Options|Escape|"
  "alt+d v|View Data - |Escape|"
  "F1|Perlix Help|alt+F4|"
  "alt+d u|Select Data File|-|"
  "counts.csv Return|Define Database: counts.csv|-|"
  "alt+o|Cannot Define Database|Return|Define Database: counts.csv"
  "-|Define Database: counts.csv|Escape|"
)
# open <keys>: keys, or a text and a key.
press() {
  case $1 in
  -) ;;
  *.csv*) xdotool type --delay 20 "${1%% *}" && xdotool key "${1##* }" ;;
  *) xdotool key $1 ;;
  esac
}

# Where the user leaves the main window on each start: where it opened, or
# sized and moved (its inside's size, then the place of its inside).
moves=("" "720 480 150 90" "")
closed=""
for start in 1 2 3; do
  start_main "$program"
  mkdir -p "$home/Documents"
  printf '0,5,20,1000\n5,6,21,1100\n' >"$home/Documents/counts.csv"
  # The splash screen, shown without the focus, leaves the keys to the
  # main window.
  sleep 1
  main_frame=$(frame "$main")
  on_screen "start $start, the main window" "$main_frame"
  if [ "$start" = 1 ]; then
    centred "start 1, the main window" "$main_frame" "0 0 $screen_w $screen_h"
    rows=("${windows[@]}")
    [ -n "$few" ] && rows=("${windows[0]}")
  else
    [ "$main_frame" = "$closed" ] ||
      fail "start $start: the main window's frame is $main_frame, not $closed where it was closed"
    rows=("${windows[0]}")
  fi
  [ -n "$shots" ] && screen_shot "$shots/placed_${start}_main.png"
  for entry in "${rows[@]}"; do
    IFS='|' read -r keys title close owner <<<"$entry"
    press "$keys"
    id=$(window_starting "$title" 50)
    if [ -z "$id" ]; then
      fail "start $start: \"$title\" did not open"
      continue
    fi
    got=$(settled_frame "$id")
    around=$main_frame
    [ -n "$owner" ] && around=$(frame "$(window_starting "$owner" 10)")
    on_screen "start $start, \"$title\"" "$got"
    centred "start $start, \"$title\"" "$got" "$around"
    [ -n "$shots" ] && [ "$start" = 1 ] && screen_shot "$shots/placed_${title//[^A-Za-z]/_}.png"
    press "$close"
    sleep 0.3
  done
  # The user may size and move the main window; the program ends.
  if [ -n "${moves[$((start - 1))]}" ]; then
    read -r w h x y <<<"${moves[$((start - 1))]}"
    xdotool windowsize "$main" "$w" "$h" windowmove "$main" "$x" "$y"
    sleep 0.5
  fi
  closed=$(frame "$main")
  xdotool key alt+f x
  for _ in $(seq 50); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
done
exit $failed
