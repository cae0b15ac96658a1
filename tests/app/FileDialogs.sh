#!/usr/bin/env bash
# The program's file dialogs as a user meets them, on the program itself
# and a fresh home, under a real X server (Xvfb) with openbox and the real
# mouse and keyboard (xdotool), with the desktop setting unset or GNOME
# (where Qt loads the desktop's GTK theme and would show the desktop's own
# dialogs): each must be Qt's own dialog, the same on both.
#   first    the run's first file dialog (Save Session): a new name typed
#            and Return right after it saves the session under that name
#            with its extension;
#   replace  every save dialog that asks before it replaces a file (Save
#            Session, Export Database, Export Reports), the file <name>.<ext>
#            there already, chosen three ways: <name> typed and Return
#            right after it, <name>.<ext> typed and Return, the file
#            clicked in the list and Save clicked. The dialog must ask
#            whether to replace <name>.<ext> every time; No leaves the user
#            in the dialog, and the file as it was, byte for byte, also
#            once the dialog is cancelled;
#   over     a click on the main window while Save Session shows leaves the
#            dialog over it, with the keys;
#   ahead    keys typed as Define Database's file dialog and Save Session
#            open, 40 ms a key, the program stopped as they start and going
#            on 150 ms in, and not stopped: the dialog's name is exactly
#            the name typed;
#   listed   a filter lists the files whose extension differs from it only
#            in case: INC2.DIC under Tabulor's *.dic, a session saved as
#            .lm and one named .LM under Open Session's sessions; the file
#            clicked is the one taken;
#   folder   Options' Browse opens the folder dialog over Options; the
#            folder typed there is the one Options shows.
# Each dialog must belong to the window it was opened from (the window
# manager keeps it over that window) and be of the program's own kind (the
# window class of its other windows).
# Usage: FileDialogs.sh <perlix> [none|GNOME] [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool, xwininfo or
# python3 with tkinter (which reads the clipboard) is missing.
set -uo pipefail
program=$1
desktop=${2:-none}
shots=${3:-}
if ! python3 -c 'import tkinter' 2>/dev/null; then
  echo "SKIPPED: python3 with tkinter (to read the clipboard) is not installed"
  exit 77
fi
# The desktop setting is the test's own.
unset XDG_CURRENT_DESKTOP
source "$(dirname "$0")/XSession.sh" "filedialogs-$desktop" xdotool xwininfo -- "$@"
started=$SECONDS

settings=()
[ "$desktop" != none ] && settings=(XDG_CURRENT_DESKTOP="$desktop")
start_main "$program" "${settings[@]}"
docs=$home/Documents
shipped=$(xdotool getwindowname "$main")
main_class=$(xprop -id "$main" WM_CLASS 2>/dev/null | sed 's/^[^=]*= //')
# The splash screen goes by itself.
sleep 3

# ---- helpers -------------------------------------------------------------

# shows <title> [not id]: the id of a visible window whose title is exactly
# the title (and that is not the window given), within 5 s.
shows() {
  local id pattern
  pattern="^$(printf '%s' "$1" | sed -e 's/[][\\.*^$]/\\&/g')\$"
  for _ in $(seq 50); do
    for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
      [ "$id" != "${2:-}" ] && echo "$id" && return 0
    done
    sleep 0.1
  done
  return 1
}


# opened <title> <owner id> <what>: the dialog of that title, in $dialog,
# once it shows with the keys; fails, saying why, when it does not, or
# when it is not the program's own kind of window or does not belong to
# its owner.
opened() {
  local over class
  dialog=$(shows "$1") || {
    fail "$3: \"$1\" did not show"
    return 1
  }
  focused "$dialog" || fail "$3: \"$1\" has not the keys"
  class=$(xprop -id "$dialog" WM_CLASS 2>/dev/null | sed 's/^[^=]*= //')
  [ "$class" = "$main_class" ] ||
    fail "$3: \"$1\" is not one of the program's own windows (class $class, not $main_class)"
  over=$(xprop -id "$dialog" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*$')
  [ "$((over))" = "$(($2))" ] ||
    fail "$3: \"$1\" belongs to ${over:-no window}, not to the window it was opened from ($(printf '0x%x' "$2"))"
  # Its layout settles.
  sleep 0.5
}

# geometry <id>: the window's "left top width height" inside its frame.
geometry() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(awk '/Absolute upper-left X/{print $4}' <<<"$info")" \
    "$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")" \
    "$(awk '/Width:/{print $2}' <<<"$info")" "$(awk '/Height:/{print $2}' <<<"$info")"
}

# Where a click lands in Qt's file dialog, from its top left corner: the
# name of the list's second line (the folder Perlix is the first), and,
# from its bottom right corner, the Save or Open button.
row2_x=150
row2_y=89
accept_right=52
accept_bottom=53

# click_row2 <id>: a click on the list's second line.
click_row2() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove $((x + row2_x)) $((y + row2_y)) click 1
  sleep 0.4
}

# click_accept <id>: a click on the dialog's Save or Open button.
click_accept() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove $((x + w - accept_right)) $((y + h - accept_bottom)) click 1
  sleep 0.3
}

# name_shown: the name in the file dialog with the keys (Alt+N, its label's
# letter, reaches it).
name_shown() {
  xdotool key alt+n
  sleep 0.3
  copied
}

# back_to_main: whatever else of the program shows closes by Escape; the
# main window gets the keys.
back_to_main() {
  local id
  for _ in $(seq 6); do
    id=$(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null |
      grep -vx "$main" | while read -r w; do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || echo "$w"
      done | head -n1)
    [ -z "$id" ] && break
    xdotool windowactivate --sync "$id" 2>/dev/null
    xdotool key Escape
    sleep 0.5
  done
  xdotool windowactivate --sync "$main" 2>/dev/null
  focused "$main"
  sleep 0.3
}

# saved <name>: the file of that name is in the documents folder, not
# empty, within 10 s. The dialog goes before the program writes it, and a
# loaded machine may take seconds over a session.
saved() {
  for _ in $(seq 100); do
    [ -s "$docs/$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# from_menu <menu key> <item key> <title>: the id of the window the menu's
# item opens, once it shows with the keys.
from_menu() {
  local id
  xdotool key "$1"
  sleep 0.3
  xdotool key "$2"
  id=$(window_starting "$3" 100) && focused "$id" || return 1
  sleep 0.3
  echo "$id"
}

# field_shows <what> <path>: the field before the focused Browse button
# shows the path the dialog gave.
field_shows() {
  local got
  sleep 0.3
  xdotool key shift+Tab
  got=$(copied)
  [ "$got" = "$2" ] || fail "$1 shows \"$got\", not \"$2\""
}

shot() {
  [ -n "$shots" ] && screen_shot "$shots/filedialogs_${desktop}_$1.png"
}

# ---- first: the run's first dialog -------------------------------------------

xdotool windowactivate --sync "$main" 2>/dev/null
focused "$main"
xdotool key ctrl+s
if opened "Save Session" "$main" "first"; then
  shot first
  xdotool type --delay 40 first
  xdotool key Return
  window_gone "$dialog" || fail "first: Return right after the name left Save Session open"
  saved first.lm || fail "first: the session was not saved as first.lm: $(ls "$docs" | paste -sd' ')"
fi
back_to_main
rm -f "$docs/first.lm"

# ---- replace: the save dialogs that ask before replacing a file ----------------

# Each opens its dialog from the main window and sets $title and $owner
# (the window the dialog belongs to).
open_session() {
  title="Save Session" owner=$main
  xdotool key ctrl+s
}

open_database() {
  owner=$(window_starting "Export Database" 1)
  if [ -z "$owner" ]; then
    owner=$(from_menu alt+d e "Export Database") || return 1
  fi
  title="Export \"${shipped#*\"}"
  # The shipped database, first in the list.
  xdotool key Home alt+e
}

# A run first, once: the reports are offered once it has ended.
ran=""
open_reports() {
  title="Export Reports" owner=$main
  if [ -z "$ran" ]; then
    run_first_cohort
    ran=1
  fi
  local options
  # File > Export > Reports...
  for _ in 1 2 3; do
    xdotool key alt+f
    sleep 0.4
    xdotool key Down Down Down Right Down Down Down Return
    options=$(window_starting "Export Report Options" 30) && break
    back_to_main
  done
  [ -n "$options" ] && focused "$options" || return 1
  sleep 0.3
  xdotool key Return
}

declare -A asked
declare -A extensions=([session]=lm [database]=lmd [reports]=txt)
cell=0
replace_cell() {
  local what=$1 way=$2 ext=${extensions[$1]} question base file
  cell=$((cell + 1))
  base=keep_$cell
  # The file is there before the dialog opens.
  file=$docs/$base.$ext
  head -c 512 /dev/urandom >"$file"
  cp "$file" "$scratch/kept"
  if ! "open_$what"; then
    fail "replace, $what, $way: the dialog could not be opened"
    back_to_main
    rm -f "$file"
    return
  fi
  opened "$title" "$owner" "replace, $what, $way" || {
    back_to_main
    rm -f "$file"
    return
  }
  case $way in
  typed) xdotool type --delay 40 "$base" && xdotool key Return ;;
  typed_ext) xdotool type --delay 40 "$base.$ext" && xdotool key Return ;;
  clicked)
    click_row2 "$dialog"
    click_accept "$dialog"
    ;;
  esac
  # The question bears the dialog's title and belongs to it; the only file
  # there it can be about is $base.$ext.
  if question=$(shows "$title" "$dialog"); then
    asked[$what,$way]=1
    focused "$question" || fail "replace, $what, $way: the question has not the keys"
    [ "$(($(xprop -id "$question" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*$')))" = "$dialog" ] ||
      fail "replace, $what, $way: the question does not belong to the dialog"
    { [ "$cell" = 1 ] || [ "$way" = clicked ]; } && shot "replace_${what}_${way}"
    xdotool key alt+n
    window_gone "$question" || fail "replace, $what, $way: No did not close the question"
    sleep 0.3
    if ! xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable; then
      fail "replace, $what, $way: No closed the dialog too"
    else
      focused "$dialog" || fail "replace, $what, $way: the dialog has not the keys after No"
      cmp -s "$scratch/kept" "$file" || fail "replace, $what, $way: No did not keep $base.$ext as it was"
      xdotool key Escape
      window_gone "$dialog" || fail "replace, $what, $way: Escape did not close the dialog"
    fi
  else
    shot "replace_${what}_${way}_unasked"
    fail "replace, $what, $way: no question before replacing $base.$ext ($(ls "$docs" | paste -sd' '))"
  fi
  sleep 0.5
  cmp -s "$scratch/kept" "$file" || fail "replace, $what, $way: $base.$ext was replaced"
  back_to_main
  rm -f "$file"
}

for what in session database reports; do
  for way in typed typed_ext clicked; do
    replace_cell "$what" "$way"
  done
done

# ---- over: a click on the main window ----------------------------------------

xdotool key ctrl+s
if opened "Save Session" "$main" "over"; then
  read -r mx my _ _ < <(geometry "$main")
  read -r dx _ _ _ < <(geometry "$dialog")
  # Left of the dialog, in the main window's cohort list.
  xdotool mousemove $(((mx + dx) / 2)) $((my + 120)) click 1
  sleep 1
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r w; do echo $((w)); done)
  main_at=$(grep -nx "$main" <<<"$stacking" | cut -d: -f1)
  dialog_at=$(grep -nx "$dialog" <<<"$stacking" | cut -d: -f1)
  if [ -z "$dialog_at" ] || [ -z "$main_at" ] || [ "$dialog_at" -lt "$main_at" ]; then
    fail "over: a click on the main window put it over Save Session"
  fi
  shot over
  xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || fail "over: Save Session went"
  # The keys are still the dialog's.
  xdotool type --delay 40 over
  sleep 0.3
  got=$(name_shown)
  [ "$got" = over ] || fail "over: the name typed after the click is \"$got\", not \"over\""
  xdotool key Escape
  window_gone "$dialog" || fail "over: Escape did not close Save Session"
fi
back_to_main

# ---- ahead: keys typed as a dialog opens -------------------------------------

# type_ahead <column> <keys...>: 40 ms a key; stopped150 stops the program
# as they start and lets it go on 150 ms in.
type_ahead() {
  local column=$1 typer
  shift
  if [ "$column" = stopped150 ]; then
    own "$app" || return 1
    kill -STOP "$app"
    timeout 10 xdotool key --delay 40 "$@" &
    typer=$!
    sleep 0.15
    kill -CONT "$app"
    wait "$typer"
  else
    xdotool key --delay 40 "$@"
  fi
}

declare -A ahead_ok
for row in "define|Select Data File|alt+d u" "session|Save Session|ctrl+s"; do
  IFS='|' read -r name title opener <<<"$row"
  for column in stopped150 ms40; do
    cell=$((cell + 1))
    typed=typed_$cell
    # shellcheck disable=SC2046,SC2086 # one key a word
    type_ahead "$column" $opener $(keysyms "$typed")
    if opened "$title" "$main" "ahead, $name, $column"; then
      sleep 0.5
      got=$(copied)
      if [ "$got" = "$typed" ]; then
        ahead_ok[$name,$column]=1
      else
        fail "ahead, $name, $column: the name is \"$got\", not \"$typed\""
        shot "ahead_${name}_${column}"
      fi
      xdotool key Escape
      window_gone "$dialog" || fail "ahead, $name, $column: Escape did not close \"$title\""
    fi
    back_to_main
  done
done

# ---- listed: extensions in another case ------------------------------------

# listed <title> <owner> <file> <what>: in the dialog just opened (in
# $dialog), the list's second line is the file: clicked, its name is the
# dialog's.
listed() {
  local got
  opened "$1" "$2" "listed, $4" || return 1
  click_row2 "$dialog"
  got=$(name_shown)
  shot "listed_$4"
  [ "$got" = "$3" ] && return 0
  fail "listed, $4: the list's file is \"$got\", not \"$3\": it is not listed"
  xdotool key Escape
  window_gone "$dialog"
  return 1
}

# A session saved as .lm, then the same named in capitals.
xdotool key ctrl+s
if opened "Save Session" "$main" "listed, saved"; then
  xdotool type --delay 40 lower
  xdotool key Return
  window_gone "$dialog" || fail "listed: Save Session stayed"
fi
back_to_main
saved lower.lm || fail "listed: no session lower.lm saved: $(ls "$docs" | paste -sd' ')"
xdotool key ctrl+o
if listed "Open Session" "$main" lower.lm session_lm; then
  xdotool key Escape
  window_gone "$dialog"
fi
back_to_main
mv "$docs/lower.lm" "$docs/UPPER.LM"
xdotool key ctrl+o
if listed "Open Session" "$main" UPPER.LM session_LM; then
  xdotool key Return
  window_gone "$dialog" || fail "listed: Open did not open UPPER.LM"
  sleep 1
  [ "$(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null | wc -l)" -le 1 ] ||
    fail "listed: opening UPPER.LM showed another window"
fi
back_to_main
rm -f "$docs/UPPER.LM"

# Tabulor's dictionary in capitals: Browse beside the incidence dictionary.
head -c 64 /dev/urandom >"$docs/INC2.DIC"
if tabulor=$(from_menu alt+d t "Tabulor Import"); then
  xdotool key Tab space
  if listed "Select Incidence Dictionary File" "$tabulor" INC2.DIC dic; then
    xdotool key Return
    window_gone "$dialog" || fail "listed: Open did not take INC2.DIC"
    field_shows "listed: Tabulor Import" "$docs/INC2.DIC"
  fi
else
  fail "listed: Tabulor Import did not show"
fi
back_to_main
rm -f "$docs/INC2.DIC"

# ---- folder: Options' folder dialog -----------------------------------------

chosen=$scratch/chosen
mkdir -p "$chosen"
if options=$(from_menu alt+s o Options); then
  xdotool key alt+b
  if opened "Select the directory to use for protected databases" "$options" folder; then
    shot folder
    xdotool key ctrl+a
    xdotool type --delay 20 "$chosen"
    xdotool key Return
    window_gone "$dialog" || fail "folder: Return did not choose the folder"
    field_shows "folder: Options" "$chosen/"
  fi
else
  fail "folder: Options did not show"
fi
back_to_main

# ---- what was found --------------------------------------------------------

echo "file dialogs, desktop $desktop:"
for what in session database reports; do
  for way in typed typed_ext clicked; do
    printf '  replace %-9s %-10s %s\n' "$what" "$way" \
      "$([ -n "${asked[$what,$way]:-}" ] && echo asked || echo "NOT ASKED")"
  done
done
for name in define session; do
  for column in stopped150 ms40; do
    printf '  ahead   %-9s %-10s %s\n' "$name" "$column" \
      "$([ -n "${ahead_ok[$name,$column]:-}" ] && echo "name whole" || echo "NAME LOST")"
  done
done
echo "the test took $((SECONDS - started)) s"
end_program
exit "$failed"
