#!/usr/bin/env bash
# Where the program's windows open, as a person sees them under a real
# window manager (Xvfb and openbox, which frames every window), on a fresh
# home and a screen little larger than the main window: on the first start
# the main window is centred on the screen, and each window opened from it
# by its keys (one of each kind: every window is placed by one rule) is
# centred on the window it belongs to, its frame wholly on the screen.
# Windows that change size while they show stay centred: Edit Data, with
# another cohort picked in it, neither narrows nor leaves its place; Qt's
# print dialog, opened from the print options of a run, is centred as the
# rest are. The program ends with the main window where it opened; on
# the next start its frame is exactly there, the user sizes and moves it
# and ends the program, and on the third start it is exactly there again;
# a dialog is centred on it each time.
# On a busy machine the window manager's frame and a window's final size
# come in any order and late: each window is looked at once two looks
# agree.
# Usage: PlacedWindows.sh <perlix> [screenshot folder] [few]: with "few"
# (the sanitizer build, whose program starts slowly), the first start opens
# only the first window of the table, as the others do.
# Ends with 77 (skipped) when Xvfb, openbox, xprop or xdotool is missing.
set -uo pipefail
program=$1
shots=${2:-}
few=${3:-}
screen_size=1024x768
source "$(dirname "$0")/XSession.sh" placed xdotool -- "$@"
read -r screen_w screen_h <<<"${screen_size/x/ }"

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

# window_titled <title> [tenths]: the id of the visible window of exactly
# that title, waiting as window_starting does.
window_titled() {
  local id
  for _ in $(seq "${2:-50}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

# keys_with <id> <what>: waits until the window has the keys. Which window
# the window manager gives the keys to, and when, is its own policy: on a
# busy machine it may keep them from a window that opened, or leave them
# with none once one has closed. That is not what this test looks at: after
# two seconds it gives the window the keys, as a user's click on it would,
# and says so.
keys_with() {
  local round
  for round in 1 2; do
    for _ in $(seq 20); do
      [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
      sleep 0.1
    done
    [ "$round" = 1 ] || break
    echo "NOTE: $2: the keys were with $(xdotool getwindowfocus 2>/dev/null), not window $1" >&2
    xdotool windowactivate "$1"
  done
  fail "$2: the keys did not come to window $1 (they are with $(xdotool getwindowfocus 2>/dev/null))"
  return 1
}

# placed <what> <id> <around>: the window's settled frame (in $got), which
# must lie wholly on the screen and be centred on <around>.
placed() {
  got=$(settled_frame "$2")
  on_screen "$1" "$got"
  centred "$1" "$got" "$3"
}

# keys | title | keys that close it | the window it belongs to, when not
# the main one. The define window's OK with no column chosen is refused in
# a message box.
# One of each kind the program shows: a dialog of a fixed size, a data
# window the user may size, the help window, Qt's file dialog, a window
# nearly as tall as the screen and a message box over it, and the page
# set-up window.
windows=(
  "alt+s o|Options|Escape|"
  "alt+d v|View Data - |Escape|"
  "F1|Perlix Help|alt+F4|"
  "alt+d u|Select Data File|-|"
  "counts.csv Return|Define Database: counts.csv|-|"
  "alt+o|Cannot Define Database|Return|Define Database: counts.csv"
  "-|Define Database: counts.csv|Escape|"
  "alt+f u|Print Setup|Escape|"
)
# open <keys>: keys, or a text and a key.
press() {
  case $1 in
  -) ;;
  *.csv*) xdotool type --delay 20 "${1%% *}" && xdotool key "${1##* }" ;;
  *) xdotool key $1 ;;
  esac
}

# The user's own database, "Widths", in the documents folder before the
# first start: counts by sex in two age groups. The men's numbers are wide
# enough to size Edit Data's columns, the women's are not, and each
# column then widens in steps until the words of its heading fit: each
# sex alone sizes the window otherwise (the women's 12 pixels narrower).
write_database() {
  local dir=$1/Documents/Perlix/data/user field=0 at=0 width_name width name
  mkdir -p "$dir"
  printf '%s\r\n' "[Database1]" "Name=Widths" "NumberOfCovars=1" "CohortVariable1=Sex" \
    "IncidenceFile=ud000.txd" "MortalityFile=ud000.txd" "UsesRates=false" "LastAgeOpen=true" \
    "[Format=D1_Sex]" "1=Male" "2=Female" >"$dir/user.des"
  {
    printf '%s\r\n' "[FileInfo]" "FileVersionNumber=100" "NumberOfFields=7" "RecordLength=56"
    for width_name in 2:Sex 4:Age "10:Cancer Incidence Count" "10:Incidence Population" \
      "10:Cancer Mortality Count" "10:All Causes Mortality Count" "10:Mortality Population"; do
      width=${width_name%%:*} name=${width_name#*:}
      field=$((field + 1))
      printf '%s\r\n' "[Field$field]" "Type=S" "ByteOffset=$at" "Length=$width" "FieldName=$name" \
        "Index=1" "Hidden=0" "Required=0"
      at=$((at + width))
    done
  } >"$dir/ud000.kqs"
  printf '%2d%4d%10d%10d%10d%10d%10d\r\n' \
    1 0 999999 999999999 99999 999999 999999999 1 40 999999 999999999 99999 999999 999999999 \
    2 0 1 10 1 2 10 2 40 1 10 1 2 10 >"$dir/ud000.txd"
}

# barrier <what>: F1 opens the help window over the window that has the
# keys once the program has done what it was given before; it is centred
# on the main window, and goes again.
barrier() {
  xdotool key F1
  local help
  help=$(window_starting "Perlix Help" 50) || {
    fail "$1: F1 opened no help window"
    return
  }
  placed "$1, the help window" "$help" "$main_frame"
  keys_with "$help" "$1, the help window" || return
  xdotool key Escape
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Perlix Help" >/dev/null 2>&1 || break
    sleep 0.1
  done
}

# The database selection (a dialog the user may not size but maximise),
# centred as the rest; "Widths" chosen in it is loaded.
load_database() {
  local id
  keys_with "$main" "the database selection"
  press ctrl+d
  id=$(window_starting "Select Database" 50) || {
    fail "the database selection did not open"
    return
  }
  placed "Select Database" "$id" "$main_frame"
  [ -n "$shots" ] && screen_shot "$shots/placed_Select_Database.png"
  keys_with "$id" "Select Database"
  press "Down Return"
  for _ in $(seq 50); do
    [[ "$(xdotool getwindowname "$main" 2>/dev/null)" == *'"Widths"' ]] && break
    sleep 0.1
  done
  [[ "$(xdotool getwindowname "$main" 2>/dev/null)" == *'"Widths"' ]] || fail "\"Widths\" was not loaded"
  # While the database loads, the selection shows a message, which the
  # window manager activates and which goes again at once; the window
  # manager may then leave the keys with none of the program's windows.
  keys_with "$main" "after the database loaded"
}

# Edit Data on "Widths", shown on Male, and Female picked in it with the
# mouse (the variable Sex, then the value): the window keeps its width, or
# widens, and stays centred on the main window.
edit_data() {
  local edit width w
  keys_with "$main" "Edit Data"
  press "alt+d e Return"
  edit=$(window_starting "Edit Data - Widths" 50) || {
    fail "Edit Data did not open"
    return
  }
  placed "Edit Data, Male" "$edit" "$main_frame"
  read -r _ _ width _ <<<"$got"
  xdotool mousemove --window "$edit" 20 33 click 1
  sleep 0.3
  xdotool mousemove --window "$edit" 330 46 click 1
  barrier "Edit Data, Female"
  placed "Edit Data, Female" "$edit" "$main_frame"
  read -r _ _ w _ <<<"$got"
  [ "$w" -ge "$width" ] || fail "Edit Data, Female: the frame narrowed from $width to $w"
  [ -n "$shots" ] && screen_shot "$shots/placed_Edit_Data.png"
  keys_with "$edit" "Edit Data, closing"
  press Escape
  sleep 0.3
}

# A run on Male (picked with the mouse in the main window), printed: the
# print options, then Qt's print dialog, both centred on the main window.
print_run() {
  local id
  keys_with "$main" "the run"
  xdotool mousemove --window "$main" 24 90 click 1
  sleep 0.4
  xdotool mousemove --window "$main" 362 91 click 1
  sleep 0.4
  xdotool key F9
  # Printing is offered once the run has ended.
  for _ in $(seq 10); do
    xdotool key ctrl+p
    id=$(window_starting "Print Report Options" 10) && break
  done
  [ -n "$id" ] || {
    fail "the print options did not open"
    return
  }
  placed "Print Report Options" "$id" "$main_frame"
  keys_with "$id" "Print Report Options"
  press Return
  id=$(window_titled "Print") || {
    fail "the print dialog did not open"
    return
  }
  placed "Print" "$id" "$main_frame"
  [ -n "$shots" ] && screen_shot "$shots/placed_Print.png"
  keys_with "$id" "Print"
  press Escape
  sleep 0.3
}

# Where the user leaves the main window on each start: where it opened, or
# sized and moved (its inside's size, then the place of its inside).
moves=("" "720 480 150 90" "")
closed=""
write_database "$scratch/home"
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
  left=""
  for entry in "${rows[@]}"; do
    IFS='|' read -r keys title close owner <<<"$entry"
    # Keys for the main window once the window before has closed.
    [ "$keys" != - ] && [ "$left" != - ] && keys_with "$main" "start $start, before $keys"
    press "$keys"
    id=$(window_starting "$title" 50)
    if [ -z "$id" ]; then
      fail "start $start: \"$title\" did not open"
      continue
    fi
    around=$main_frame
    [ -n "$owner" ] && around=$(frame "$(window_starting "$owner" 10)")
    placed "start $start, \"$title\"" "$id" "$around"
    [ -n "$shots" ] && [ "$start" = 1 ] && screen_shot "$shots/placed_${title//[^A-Za-z]/_}.png"
    # Keys meant for this window go nowhere else.
    [ "$close" != - ] && ! keys_with "$id" "start $start, \"$title\"" && continue
    press "$close"
    left=$close
    sleep 0.3
  done
  if [ "$start" = 1 ] && [ -z "$few" ]; then
    load_database
    edit_data
    print_run
  fi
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
  end_program
done
exit $failed
