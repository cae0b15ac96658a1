#!/usr/bin/env bash
# The drop-down lists of the define window under a real window manager
# (Xvfb and openbox), worked with the real mouse (xdotool): the program
# opens the window on a comma-separated file and chooses the layout of four
# required variables; then each variable's list is opened by its button, one
# after the other. Each list must be the window on top where it shows (what
# the X server stacks above the dialog's frame) and take the click on its
# letter, and go away after it; OK then defines the database, which it
# refuses unless every variable got its letter. The definition is opened
# again (Database > Edit Database Defintion) and three lists are opened and
# picked in a row there too.
# Usage: DropDownLists.sh <perlix_scripted> [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox, xprop or xdotool is missing.
set -uo pipefail
program=$1
shots=${2:-}
source "$(dirname "$0")/XSession.sh" lists xdotool xwininfo -- "$@"

shot() {
  [ -n "$shots" ] && screen_shot "$shots/lists_$1.png"
}

# The window at the top of the X server's stacking that holds a window:
# the frame the window manager put round it, or the window itself when it
# has none.
top_of() {
  local id=$1 parent
  while parent=$(xwininfo -id "$id" -tree 2>/dev/null | awk '/Parent window id/{print $4}') &&
    [ -n "$parent" ] && ! xwininfo -id "$parent" 2>/dev/null | grep -q '(the root window)'; do
    id=$parent
  done
  echo $((id))
}

# The top-level window under the point (X, Y) of the screen, as the X
# server stacks the windows there.
window_at() {
  xdotool mousemove "$1" "$2" >/dev/null
  top_of "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')"
}

# What the window manager and the X server say of the stacking, for a
# failure's message.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING
  xwininfo -root -children | grep -E '^ +0x' | head -5
}

# pick <dialog> <row> <letter>: opens the list of the variable grid's row
# (1 for the first) by its button and clicks the letter (0 for A) in it.
# The grid's rows are 14 pixels high, its first row's button at (204, 429)
# of the dialog, and the list drops down under the cell.
pick() {
  local dialog=$1 row=$2 letter=$3 x y ox oy under="" frame
  frame=$(top_of "$dialog")
  read -r ox oy < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
  y=$((oy + 429 + 14 * (row - 1)))
  xdotool mousemove "$((ox + 204))" "$y" click 1
  # The letter's row of the list.
  x=$((ox + 173))
  y=$((y + 14 + 14 * letter))
  for _ in $(seq 30); do
    sleep 0.1
    under=$(window_at "$x" "$y")
    [ -n "$under" ] && [ "$under" != "$frame" ] && break
  done
  if [ -z "$under" ] || [ "$under" = "$frame" ]; then
    shot "hidden_row$row"
    fail "row $row: the list does not show over the dialog"$'\n'"$(stacking)"
    xdotool key Escape
    sleep 0.3
    return 1
  fi
  shot "open_row$row"
  xdotool click 1
  for _ in $(seq 30); do
    sleep 0.1
    if ! xwininfo -id "$under" 2>/dev/null | grep -q IsViewable; then
      # The keys go on to the dialog the list was opened from.
      [ "$(top_of "$(xdotool getwindowfocus)")" = "$frame" ] && return 0
      fail "row $row: the focus is not back in the dialog once the list is gone"$'\n'"$(stacking)"
      return 1
    fi
  done
  fail "row $row: the list stays after the click on its letter"
  return 1
}

mkdir -p "$scratch/home/Documents"
printf '0,5,20,1000\n5,6,21,1100\n10,7,22,1200\n' >"$scratch/home/Documents/counts.csv"
# The file typed into the file dialog, the name, the fourth layout (counts,
# mortality only: four required variables).
keys="Alt+D U WaitFor=Select_Data_File Wait Text=counts.csv Wait Enter"
keys+=" WaitFor=Define_Database: Wait Text=Lists Tab Tab Down Down Down Down Wait"
start_program "$program" PERLIX_INPUT="$keys"

define=$(window_starting "Define Database: counts.csv" 150)
if [ -z "$define" ]; then
  fail "the define window did not show"
  cat "$scratch/out.txt" >&2; shot nodefine
  exit 1
fi
# The scripted keys end a second after the window shows.
sleep 2
for row in 1 2 3 4; do
  pick "$define" "$row" "$((row - 1))"
done
shot defined
xdotool key alt+o
alert=$(window_starting "Alert" 150)
[ -n "$alert" ] && xdotool key Return
for _ in $(seq 50); do
  grep -rqs "Name=Lists" "$home/Documents/Perlix/data/user" && break
  sleep 0.1
done
grep -rqs "Name=Lists" "$home/Documents/Perlix/data/user" ||
  fail "the database was not defined: a letter picked in a list did not reach its cell"

# The definition again: three lists in a row, each letter moved on by one.
if [ "$failed" = 0 ]; then
  window_starting 'Perlix 6.3.1 - "Lists"' 150 >/dev/null
  sleep 0.5
  xdotool key alt+d
  sleep 0.5
  xdotool key f
  edit=$(window_starting "Edit Database Layout" 150)
  if [ -z "$edit" ]; then
    fail "Edit Database Defintion did not show"
  else
    sleep 1
    pick "$edit" 1 3
    pick "$edit" 2 0
    pick "$edit" 3 1
    shot edited
    xdotool key Escape
  fi
fi
end_program
exit $failed
