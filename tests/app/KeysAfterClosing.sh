#!/usr/bin/env bash
# A key typed in the same burst as the key that closes a window (12 ms
# apart, xdotool's own pace) under a real window manager (Xvfb and
# openbox), on the program itself, a fresh home and a machine kept busy:
# Alt+V must open the View menu, as it does when typed a moment later.
# Each row of the table below is tried Tries times (20 unless given), first
# with no results shown, then after a run; each row counts its keys lost.
# Two loops keep two cores busy meanwhile (Busy, 2 unless given), so that
# the program and the window manager answer late, as on a loaded machine.
# Every key must arrive: the program gives a key that reaches the closing
# window on to the window under it once the closing window has gone. The
# close box is the exception the script allows for: its click goes through
# the window manager, so the key after it is typed 50 ms on.
# Select Database closed by Enter or a double click has user databases
# beside the shipped one whose names begin with the letter typed next
# ("Widths", "Oral Cancer"): the shipped database must load all the same
# (the main window's title says which is loaded, and must name it after
# every row), and the keys must act in the main window: Alt+S O opens
# Options.
# Only the rows whose names contain Only are tried, when it is given.
# Usage: KeysAfterClosing.sh <perlix> [tries] [busy] [only]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
tries=${2:-20}
busy=${3:-2}
only=${4:-}
source "$(dirname "$0")/XSession.sh" closing xdotool xwininfo -- "$@"

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

# name | keys that open the window | its title, then the title of a window
# it opens with Enter, if any | what closes it: keys (those before the last
# typed one at a time first), "box" for the close box of its frame, or
# "dblclick" for a double click on the first line of its list (which
# shows in Select Database at 40,36) |
# "run" when results must show first | the keys typed at once after it
# (alt+v unless given) | the window they open (none: the View menu; "-":
# nothing).
rows=(
  "Options, Enter (no results shown)|alt+s o|Options|Return|"
  "Options, Escape|alt+s o|Options|Escape|"
  "Options, the close box|alt+s o|Options|box|"
  "Select Database, Escape|ctrl+d|Select Database|Escape|"
  "Select Database, Home and Enter, then w|ctrl+d|Select Database|Home Return||w|-"
  "Select Database, Home and Enter, then Alt+S O|ctrl+d|Select Database|Home Return||alt+s o|Options"
  "Select Database, a double click on the shipped database, then w|ctrl+d|Select Database|dblclick||w|-"
  "Options, Enter (results shown)|alt+s o|Options|Return|run"
  "Print Report Options, Escape|ctrl+p|Print Report Options|Escape|run"
  "the print window, Escape|ctrl+p|Print Report Options>Print|Escape|run"
)

write_user_database 1 "Widths" ud000
write_user_database 2 "Oral Cancer" ud001
shipped='"Scotland 2012-2016"'

start_main "$program"
# The splash screen goes by itself.
sleep 3

# press <keys>: keys, one at a time as a user opens a menu and its item.
press() {
  local key
  for key in $1; do
    xdotool key "$key"
    sleep 0.3
  done
}

# titled <title> [tenths]: the id of the visible window of exactly that
# title, waiting for it a while (10 s unless given).
titled() {
  local id
  for _ in $(seq "${2:-100}"); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  return 1
}

# recover <titles>: after a lost key, whatever of the row is still open
# closes, and a click on the main window's caption gives the keys back.
recover() {
  local title id
  menu_open 1 && menu_closed
  for title in $(tr '>' '\n' <<<"$1" | tac | tr ' ' '_'); do
    id=$(xdotool search --onlyvisible --name "^${title//_/ }\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key Escape 2>/dev/null
    sleep 0.5
  done
  xdotool mousemove --window "$main" 300 -10 click 1 mousemove 5 5
  sleep 0.5
  # Another database loaded: the shipped one is chosen again, slowly.
  if ! shows_shipped; then
    xdotool key ctrl+d
    id=$(titled "Select Database") && focused "$id" && xdotool key Home && sleep 0.3 &&
      xdotool key Return
    sleep 1
  fi
}

# shows_shipped: whether the main window's title names the shipped
# database as the one loaded.
shows_shipped() {
  local title
  title=$(xdotool getwindowname "$main" 2>/dev/null)
  [ "${title%"$shipped"}" != "$title" ]
}

# A run on Male and the first site, picked with the mouse in the main
# window (the variable list's first two lines, the value list's first
# line); printing is offered once it has ended. On a loaded machine a run
# takes a while, its progress window holding the keys: the rows after it
# wait until the main window has them again.
run() {
  run_first_cohort
}

# try <name> <open> <titles> <close> <after> <opens>: opens the row's
# windows, then closes the last with the keys after it typed at once;
# whether they did what they do in the main window (the View menu, or the
# window named, opened) and the shipped database is still the one loaded.
try() {
  local title id="" l t w after=${5:-alt+v} opens=$6
  for title in $(tr '>' '\n' <<<"$3" | tr ' ' '_'); do
    if [ -z "$id" ]; then
      # Printing is offered once the run has ended: asked again until then.
      for _ in $(seq 5); do
        press "$2"
        id=$(titled "${title//_/ }" 30) && break
      done
    else
      xdotool key Return
      id=$(titled "${title//_/ }")
    fi
    [ -n "$id" ] || {
      fail "$1: \"${title//_/ }\" did not open"
      return 2
    }
    focused "$id" || {
      fail "$1: the keys did not come to \"${title//_/ }\""
      return 2
    }
  done
  if [ "$4" = box ]; then
    # The close box is the frame's last button, at the right of its title
    # bar. A click there reaches the window manager, which tells the
    # program to close the window; the key comes to the program straight
    # from the server, and a key typed in the same instant can arrive before
    # the manager's word, to a window the program has no reason to think
    # is closing. The key follows as fast as a fast typist's, 50 ms on.
    read -r l t w _ <<<"$(settled_frame "$id")"
    xdotool mousemove $((l + w - 12)) $((t + 10)) click 1 sleep 0.05 key $after mousemove 5 5
  elif [ "$4" = dblclick ]; then
    xdotool mousemove --window "$id" 40 36 click --repeat 2 --delay 60 1 key $after mousemove 5 5
  else
    [ "${4% *}" != "$4" ] && press "${4% *}"
    xdotool key "${4##* }" $after
  fi
  local with opened="" want
  case $opens in
  "")
    want="opened no menu"
    menu_open 30 && opened=1
    ;;
  -)
    want="did not leave the keys with the main window"
    focused "$main" && opened=1
    ;;
  *)
    want="opened no \"$opens\""
    if id=$(titled "$opens" 30) && focused "$id"; then
      opened=1
      xdotool key Escape
      focused "$main"
    fi
    ;;
  esac
  with=$(xdotool getwindowfocus 2>/dev/null)
  if [ -z "$opened" ]; then
    fail "$1: $after right after the window closed $want (the keys are with window $with, \"$(xdotool getwindowname "$with" 2>/dev/null)\", the main window is $main)"
    return 1
  fi
  if ! shows_shipped; then
    fail "$1: another database was loaded: the main window's title is \"$(xdotool getwindowname "$main" 2>/dev/null)\""
    return 1
  fi
  return 0
}

results=""
summary=()
for row in "${rows[@]}"; do
  IFS='|' read -r name open titles close needs after opens <<<"$row"
  [[ $name == *"$only"* ]] || continue
  if [ "$needs" = run ] && [ -z "$results" ]; then
    run
    results=1
  fi
  lost=0
  for _ in $(seq "$tries"); do
    try "$name" "$open" "$titles" "$close" "$after" "$opens"
    case $? in
    0) [ -z "$opens" ] && menu_closed ;;
    1)
      lost=$((lost + 1))
      recover "$titles"
      ;;
    *) break 2 ;;
    esac
    sleep 0.3
  done
  summary+=("$name: $lost of $tries lost")
done
echo "keys typed as a window closes, $busy cores kept busy:"
printf '  %s\n' "${summary[@]}"
end_program
exit $failed
