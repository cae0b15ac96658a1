#!/usr/bin/env bash
# Keys typed ahead, each row of the table below typed as one burst into the
# program itself on a fresh home, under a real X server (Xvfb) with openbox
# or with no window manager at all: every burst must end as the same keys
# typed a second apart end, however late the program reads them.
#   options  Alt+S O Ctrl+A BackSpace, a folder's path, Enter: Options takes
#            the path exactly (read back from the Options page);
#   select   Ctrl+D End Enter Alt+V: the last database of Select Database is
#            loaded (the main window's title names it), the View menu opens;
#   box      Alt+S O Ctrl+A BackSpace Enter Enter Escape Alt+V: the
#            "Invalid Directory" box, then Options, close; the View menu
#            opens;
#   view     Alt+D V Escape Alt+V: View Data opens and closes; the menu opens;
#   about    Alt+H A Escape Alt+V: About opens and closes; the menu opens;
#   help     F1 Escape Alt+V: the help window (not modal) opens and closes;
#            the menu opens;
#   export   Alt+D E Home Alt+E, a file name, Enter: the shipped database is
#            written to that file in the documents folder;
#   define   Alt+D U, a file's name, Enter: Define Database opens on that
#            file (its title names it), its letters having run no command of
#            the Database menu;
#   format   Alt+D 2 5 Tab x Enter in Edit Cohort Variable: Enter New
#            Format adds 25 labelled x (read back through Edit);
#   print    Ctrl+P Escape Alt+V after a run: Print Report Options opens and
#            closes; the menu opens.
# Every cell must also end with no other window of the program open, the
# keys with the window the row ends in and the shipped database loaded (but
# for select).
# Columns, each a way of typing the burst:
#   second     a key a second apart (a path or a name typed at once): how
#              the row ends when the program keeps up; the others must end
#              the same way;
#   nopause    the whole burst with no pause (xdotool --delay 0);
#   ms12       12 ms apart;
#   stopped    12 ms apart, the program stopped (SIGSTOP) as the burst
#              starts and continued (SIGCONT) once all of it is typed: the
#              program reads every key only after the last was typed;
#   stopped150 the same, but continued 150 ms into the burst.
# The stopped columns show the same thing every time: the X server has
# addressed every key before the program reads any.
# Then keys the user moved to another program while this one was stopped
# with keys waiting, each row tried a few times:
#   other    the program stopped, Alt+S O Ctrl+A BackSpace, a folder,
#            Enter typed to it; the user moves to another program (a small
#            window of the test's own that writes down the keys it gets)
#            and types "hello" there, the program going on 150 ms in: the
#            other program keeps the keys and gets "hello" exactly; the
#            program drops what waited (its main window alone shows);
#   twin     two instances of the program, each on its own home: the first
#            one's Options open, the second stopped as Alt+S O is typed to
#            it; the user moves to the first one's Options and types
#            Ctrl+A BackSpace, a folder, Enter there 40 ms a key, the
#            second going on 150 ms in: the first one's Options takes the
#            folder and closes, its main window has the keys, and the
#            second shows its main window alone.
# Usage: KeysTypedAhead.sh <perlix> [openbox|none]
# The environment picks what runs, for runs by hand:
#   PERLIX_KEYS_AHEAD_COLUMNS  the columns (stopped and stopped150 unless
#                              set, as in CI, where those show the same
#                              every time)
#   PERLIX_KEYS_AHEAD_ROWS     the rows (all unless set)
#   PERLIX_KEYS_AHEAD_ROUNDS   how many times the whole table runs (1)
#   PERLIX_KEYS_AHEAD_BUSY     loops keeping cores busy meanwhile (0)
#   PERLIX_KEYS_AHEAD_SHOTS    a folder for a picture of each cell that
#                              ends otherwise
#   PERLIX_KEYS_AHEAD_MOVED    the rows where the user moves the keys to
#                              another program (other twin unless set)
#   PERLIX_KEYS_AHEAD_TRIES    how many times each of those is tried in a
#                              round (3)
# The table 30 times on two cores, beside two loops that keep them busy:
#   PERLIX_KEYS_AHEAD_ROUNDS=30 PERLIX_KEYS_AHEAD_BUSY=2 taskset -c 0,1 \
#     bash tests/app/KeysTypedAhead.sh build/dev/app/perlix openbox
# Ends with 77 (skipped) when Xvfb, openbox (unless none), xprop, xdotool,
# xwininfo or python3 with tkinter (which reads the clipboard) is missing.
set -uo pipefail
program=$1
window_manager=${2:-openbox}
columns=${PERLIX_KEYS_AHEAD_COLUMNS:-stopped stopped150}
only_rows=${PERLIX_KEYS_AHEAD_ROWS:-options box select view about help export define format print}
rounds=${PERLIX_KEYS_AHEAD_ROUNDS:-1}
busy=${PERLIX_KEYS_AHEAD_BUSY:-0}
shots=${PERLIX_KEYS_AHEAD_SHOTS:-}
moved_rows=${PERLIX_KEYS_AHEAD_MOVED-other twin}
tries=${PERLIX_KEYS_AHEAD_TRIES:-3}
if ! python3 -c 'import tkinter' 2>/dev/null; then
  echo "SKIPPED: python3 with tkinter (to read the clipboard) is not installed"
  exit 77
fi
source "$(dirname "$0")/XSession.sh" "keysahead-$window_manager" xdotool xwininfo -- "$@"
started=$SECONDS

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

write_user_database 1 "Widths" ud000
write_user_database 2 "Oral Cancer" ud001
last_database='"Oral Cancer"'
start_main "$program"
shipped="$(xdotool getwindowname "$main")"
# The file Define Database is opened on, where the file dialog starts.
data_file=data_counts.csv
printf '0,5,20,1000\n5,6,21,1100\n10,7,22,1200\n' >"$home/Documents/$data_file"
# Options takes a folder for the protected databases only where they are:
# each cell types a path of its own to them, a link.
protected=$home/Documents/Perlix/data/protected
folders=$scratch/folders
mkdir -p "$folders"

# ---- what the program shows ----------------------------------------------

# state: the titles of the program's windows that show (not its menus),
# sorted, "|" between them; the title of the window with the keys; and
# whether a menu shows (a window of the program's that the window manager
# leaves alone).
state() {
  local id info with titles=() menu=no
  for id in $(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    if grep -q 'Override Redirect State: yes' <<<"$info"; then
      menu=yes
    else
      titles+=("$(sed -n '/^xwininfo: Window id: /{s/^[^"]*"//;s/"$//;p;q}' <<<"$info")")
    fi
  done
  with=$(xdotool getwindowfocus 2>/dev/null)
  echo "windows: $(printf '%s\n' "${titles[@]}" | sort | paste -sd'|'); keys: $(xdotool getwindowname "$with" 2>/dev/null || echo "$with"); menu: $menu"
}

# settles_at <state>: waits (10 s at most) until the program shows that
# state, and then that it still shows it a second on (a window opened late
# by a key meant for another shows by then).
settles_at() {
  local now="" until=$((SECONDS + 10))
  while :; do
    now=$(state)
    [ "$now" = "$1" ] || [ "$SECONDS" -ge "$until" ] && break
    sleep 0.2
  done
  if [ "$now" = "$1" ]; then
    sleep 1
    now=$(state)
  fi
  [ "$now" = "$1" ] && return 0
  echo "  wanted: $1" >&2
  echo "  shown:  $now" >&2
  return 1
}

# give_keys <id>: the window gets the keys, through the window manager where
# there is one.
give_keys() {
  if [ "$window_manager" = none ]; then
    xdotool windowraise "$1" windowfocus --sync "$1" 2>/dev/null
  else
    xdotool windowactivate --sync "$1" 2>/dev/null
  fi
  sleep 0.3
}

# press <keys>: keys one at a time, as a user opens a menu and picks.
press() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.4
  done
}

# wait_for <title>: the id of the window of that title once it shows and
# has the keys (10 s at most).
wait_for() {
  local id
  id=$(window_starting "$1" 100) || return 1
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

# ---- typing a burst --------------------------------------------------------

# type_burst <column> <steps...>: the row's keys typed the column's way; a
# step "=text" types the text.
type_burst() {
  local column=$1 step keys=() typer
  shift
  for step in "$@"; do
    if [ "${step:0:1}" = "=" ]; then
      mapfile -t -O "${#keys[@]}" keys < <(keysyms "${step:1}")
    else
      keys+=("$step")
    fi
  done
  case $column in
  second)
    for step in "$@"; do
      if [ "${step:0:1}" = "=" ]; then
        # shellcheck disable=SC2046 # one key a letter
        xdotool key --delay 12 $(keysyms "${step:1}")
      else
        xdotool key "$step"
      fi
      sleep 1
    done
    ;;
  nopause) xdotool key --delay 0 "${keys[@]}" ;;
  ms12) xdotool key --delay 12 "${keys[@]}" ;;
  stopped | stopped150)
    own "$app" || return 1
    kill -STOP "$app"
    # The keys go to the X server whatever the program does; should it have
    # been stopped while it held the server, they would wait for it: the
    # program goes on after 10 s all the same.
    timeout 10 xdotool key --delay 12 "${keys[@]}" &
    typer=$!
    if [ "$column" = stopped150 ]; then
      sleep 0.15
    else
      for _ in $(seq 100); do
        own "$typer" || break
        sleep 0.1
      done
    fi
    kill -CONT "$app"
    wait "$typer" || echo "NOTE: the burst was not all typed while the program was stopped" >&2
    ;;
  esac
}

# ---- the rows ---------------------------------------------------------------
# Each row has row_<name>_keys (the burst, for cell $cell), row_<name>_ends
# (the state it must end in) and, where needed, row_<name>_setup (before
# each cell), row_<name>_check (what else must hold) and row_<name>_after
# (back to the main window alone).

# ends <keys> <menu> <titles...>: the state of those windows showing, the
# first named having the keys, and a menu (yes or no).
ends() {
  local with=$1 menu=$2
  shift 2
  echo "windows: $(printf '%s\n' "$@" | sort | paste -sd'|'); keys: $with; menu: $menu"
}
main_alone=$(ends "$shipped" no "$shipped")
main_menu=$(ends "$shipped" yes "$shipped")

# options: the folder the Options page shows, read back.
options_folder() {
  local folder
  press alt+s o
  wait_for Options >/dev/null || return 1
  folder=$(copied)
  xdotool key Escape
  window_starting Options 1 >/dev/null && sleep 0.5
  echo "${folder%/}"
}
row_options_setup() { ln -sfn "$protected" "$folders/protected_$cell"; }
row_options_keys() { echo alt+s o ctrl+a BackSpace "=$folders/protected_$cell" Return; }
row_options_ends() { echo "$main_alone"; }
row_options_check() {
  local folder link=$folders/protected_$cell
  folder=$(options_folder)
  [ "$folder" = "$link" ] && return 0
  echo "  the Options page shows the folder \"$folder\", not \"$link\"" >&2
  return 1
}

row_box_keys() { echo alt+s o ctrl+a BackSpace Return Return Escape alt+v; }
row_box_ends() { echo "$main_menu"; }
row_box_after() { menu_closed; }

row_select_keys() { echo ctrl+d End Return alt+v; }
row_select_ends() {
  local title=${shipped%\"*\"}$last_database
  ends "$title" yes "$title"
}
row_select_after() { menu_closed; }

row_view_keys() { echo alt+d v Escape alt+v; }
row_view_ends() { echo "$main_menu"; }
row_view_after() { menu_closed; }

row_about_keys() { echo alt+h a Escape alt+v; }
row_about_ends() { echo "$main_menu"; }
row_about_after() { menu_closed; }

row_help_keys() { echo F1 Escape alt+v; }
row_help_ends() { echo "$main_menu"; }

row_help_after() { menu_closed; }

row_export_keys() { echo alt+d e Home alt+e "=export_$cell" Return; }
row_export_ends() { echo "$main_alone"; }
row_export_check() {
  local written
  written=$(cd "$home/Documents" && find . -maxdepth 1 -name '*.lmd' -newer "$scratch/cell" | sed 's|^\./||' | sort | paste -sd' ')
  [ "$written" = "export_$cell.lmd" ] && [ -s "$home/Documents/export_$cell.lmd" ] && return 0
  echo "  written to the documents folder: \"$written\", not \"export_$cell.lmd\"" >&2
  return 1
}

define_title="Define Database: $data_file"
row_define_keys() { echo alt+d u "=$data_file" Return; }
row_define_ends() { ends "$define_title" no "$define_title" "$shipped"; }
row_define_after() {
  xdotool key Escape
  sleep 0.5
}

# format: Define Database on the file, and a fresh Edit Cohort Variable
# over it, opened slowly.
cohort_title="Edit Cohort Variable"
row_format_setup() {
  if ! window_starting "$define_title" 1 >/dev/null; then
    press alt+d u
    wait_for "Select Data File" >/dev/null || return 1
    # shellcheck disable=SC2046 # one key a letter
    xdotool key --delay 12 $(keysyms "$data_file")
    sleep 0.4
    xdotool key Return
    wait_for "$define_title" >/dev/null || return 1
  fi
  press alt+a
  wait_for "$cohort_title" >/dev/null
}
row_format_keys() { echo alt+d 2 5 Tab x Return; }
row_format_ends() { ends "$cohort_title" no "$cohort_title" "$define_title" "$shipped"; }
# The format added is the one selected: Edit shows its value and label.
row_format_check() {
  local value label
  press alt+t
  wait_for "Enter New Format" >/dev/null || {
    echo "  Edit opened no \"Enter New Format\": no format was added" >&2
    return 1
  }
  value=$(copied)
  xdotool key Tab
  sleep 0.3
  label=$(copied)
  xdotool key Escape
  sleep 0.5
  [ "$value|$label" = "25|x" ] && return 0
  echo "  the format added is \"$value\" labelled \"$label\", not 25 labelled x" >&2
  return 1
}
# Cancel: the next cell starts with no format.
row_format_after() {
  xdotool key Escape
  sleep 0.5
}

# print: a run first, once; Print Report Options opens once it has ended.
ran=""
row_print_setup() {
  [ -n "$ran" ] && return 0
  run_first_cohort
  for _ in $(seq 10); do
    xdotool key ctrl+p
    if wait_for "Print Report Options" >/dev/null; then
      xdotool key Escape
      sleep 0.5
      ran=1
      return 0
    fi
    sleep 1
  done
  return 1
}
row_print_keys() { echo ctrl+p Escape alt+v; }
row_print_ends() { echo "$main_menu"; }
row_print_after() { menu_closed; }

# stacked: the program's windows that show (not its menus) but the main
# window, the topmost first.
stacked() {
  local ids id shown
  # Both lists start with the bottommost.
  if [ "$window_manager" = none ]; then
    ids=$(xwininfo -root -children 2>/dev/null | awk '/^ +0x/{print $1}' | tac)
  else
    ids=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' | tac)
  fi
  shown=$(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null)
  for id in $ids; do
    id=$((id))
    [ "$id" = "$main" ] && continue
    grep -qx "$id" <<<"$shown" || continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && continue
    echo "$id"
  done
}

# back_to_main: whatever of the program still shows closes by Escape, the
# topmost first, and the main window gets the keys; the shipped database
# is loaded again where another is. Fails when that cannot be done.
back_to_main() {
  local id
  for _ in $(seq 12); do
    menu_open 1 && menu_closed
    id=$(stacked | head -n1)
    [ -z "$id" ] && break
    give_keys "$id"
    xdotool key Escape
    sleep 0.5
  done
  give_keys "$main"
  if [ "$(xdotool getwindowname "$main" 2>/dev/null)" != "$shipped" ]; then
    xdotool key ctrl+d
    wait_for "Select Database" >/dev/null && press Home && xdotool key Return
    for _ in $(seq 50); do
      [ "$(state)" = "$main_alone" ] && break
      sleep 0.2
    done
  fi
  [ "$(state)" = "$main_alone" ]
}

# ---- the table ---------------------------------------------------------------

# The splash screen goes by itself.
for _ in $(seq 40); do
  [ "$(state)" = "$main_alone" ] && break
  sleep 0.5
done
[ "$(state)" = "$main_alone" ] || give_keys "$main"

declare -A lost tried
cell=0
for round in $(seq "$rounds"); do
  for row in $only_rows; do
    declare -F "row_${row}_keys" >/dev/null || {
      echo "no row \"$row\"" >&2
      exit 2
    }
    for column in $columns; do
      cell=$((cell + 1))
      cell_started=$SECONDS
      if declare -F "row_${row}_setup" >/dev/null && ! "row_${row}_setup"; then
        fail "round $round, $row: the windows the row types in did not open"
        back_to_main
        continue
      fi
      : >"$scratch/cell"
      # shellcheck disable=SC2046 # the row's keys, one a word
      type_burst "$column" $("row_${row}_keys")
      tried[$row,$column]=$((${tried[$row,$column]:-0} + 1))
      if settles_at "$("row_${row}_ends")" &&
        { ! declare -F "row_${row}_check" >/dev/null || "row_${row}_check"; }; then
        declare -F "row_${row}_after" >/dev/null && "row_${row}_after"
      else
        lost[$row,$column]=$((${lost[$row,$column]:-0} + 1))
        echo "LOST: round $round, row $row, column $column (cell $cell)" >&2
        [ -n "$shots" ] && screen_shot "$shots/keysahead_${window_manager}_${row}_${column}_$cell.png"
        back_to_main
      fi
      # Every row but format starts from the main window alone.
      if [ "$row" != format ] && [ "$(state)" != "$main_alone" ] && ! back_to_main; then
        fail "round $round, $row, $column: the program could not be brought back to its main window alone: $(state)"
        break 3
      fi
      echo "round $round, $row, $column: $((SECONDS - cell_started)) s" >&2
    done
    [ "$row" = format ] && back_to_main
  done
done

# ---- keys the user moved to another program ----------------------------------

# shown_of <pid>: the ids of the windows of that instance of the program
# that show (not its menus).
shown_of() {
  local id
  for id in $(windows_of "$1"); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || echo "$id"
  done
}

# windows_of <pid>: the ids of the windows of that instance that show, its
# menus with them.
windows_of() {
  local id
  for id in $(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null); do
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$1" ] && echo "$id"
  done
}

# alone <pid> <main id>: whether that instance shows its main window alone,
# with no menu open; says what else shows where it does not.
alone() {
  local shown menus=""
  shown=$(shown_of "$1" | paste -sd' ')
  for id in $(windows_of "$1"); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && menus=yes
  done
  [ "$shown" = "$2" ] && [ -z "$menus" ] && return 0
  local titles=() id
  for id in $shown; do titles+=("$(xdotool getwindowname "$id" 2>/dev/null)"); done
  echo "  pid $1 shows: $(printf '%s|' "${titles[@]}")${menus:+ and a menu}" >&2
  return 1
}

# has_keys <id> <what>: whether that window has the keys (waiting a while);
# says which has them where it does not.
has_keys() {
  focused "$1" && return 0
  local with
  with=$(xdotool getwindowfocus 2>/dev/null)
  echo "  the keys are with \"$(xdotool getwindowname "$with" 2>/dev/null || echo "$with")\", not $2" >&2
  return 1
}

# tidy <pid> <main id>: whatever else of that instance shows closes by
# Escape, and its main window gets the keys.
tidy() {
  local id
  for _ in $(seq 6); do
    id=$(shown_of "$1" | grep -vx "$2" | head -n1)
    [ -z "$id" ] && break
    give_keys "$id"
    xdotool key Escape
    sleep 0.5
  done
  give_keys "$2"
  menu_open 1 && menu_closed
}

# type_moving <stopped pid> <to id> <keys...>: the stopped program goes on
# 150 ms after the user, having moved the keys to the window, starts typing
# the keys there, 40 ms a key.
type_moving() {
  local stopped=$1 to=$2 typer
  shift 2
  give_keys "$to"
  timeout 10 xdotool key --delay 40 "$@" &
  typer=$!
  sleep 0.15
  kill -CONT "$stopped"
  wait "$typer"
  sleep 2
}

moved_other() {
  : >"$other_log"
  give_keys "$main"
  own "$app" || return 1
  kill -STOP "$app"
  # shellcheck disable=SC2046 # one key a word
  timeout 10 xdotool key --delay 12 alt+s o ctrl+a BackSpace $(keysyms "$folders/moved") Return
  type_moving "$app" "$other" h e l l o
  local ok=0 got
  has_keys "$other" "the other program" || ok=1
  got=$(paste -sd' ' "$other_log")
  if [ "$got" != "h e l l o" ]; then
    echo "  the other program got \"$got\", not \"h e l l o\"" >&2
    ok=1
  fi
  alone "$app" "$main" || ok=1
  tidy "$app" "$main"
  return $ok
}

moved_twin() {
  local link=$folders/moved_twin_$try options ok=0 folder
  ln -sfn "$protected" "$link"
  give_keys "$main"
  press alt+s o
  for _ in $(seq 50); do
    for options in $(shown_of "$app") ""; do
      [ "$(xdotool getwindowname "$options" 2>/dev/null)" = Options ] && break
    done
    [ -n "$options" ] && break
    sleep 0.1
  done
  [ -n "$options" ] || {
    echo "  the first program's Options did not open" >&2
    return 1
  }
  give_keys "$twin_main"
  own "$twin" || return 1
  kill -STOP "$twin"
  timeout 10 xdotool key --delay 40 alt+s o
  # shellcheck disable=SC2046 # one key a word
  type_moving "$twin" "$options" ctrl+a BackSpace $(keysyms "$link") Return
  alone "$app" "$main" || ok=1
  has_keys "$main" "the first program's main window" || ok=1
  alone "$twin" "$twin_main" || ok=1
  if [ "$ok" = 0 ]; then
    folder=$(options_folder)
    if [ "$folder" != "$link" ]; then
      echo "  the first program's Options shows the folder \"$folder\", not \"$link\"" >&2
      ok=1
    fi
  fi
  tidy "$twin" "$twin_main"
  tidy "$app" "$main"
  return $ok
}

if [ -n "$moved_rows" ]; then
  # The other program: a window that writes down each key it gets.
  other_log=$scratch/other_keys.txt
  : >"$other_log"
  cat >"$scratch/other.py" <<'PY'
import sys, tkinter
log = open(sys.argv[1], "a", buffering=1)
root = tkinter.Tk()
root.title("Keys elsewhere")
root.geometry("320x80+900+40")
entry = tkinter.Entry(root)
entry.pack()
entry.focus_set()
entry.bind("<KeyPress>", lambda event: log.write(event.keysym + "\n"))
root.mainloop()
PY
  python3 "$scratch/other.py" "$other_log" &
  pids+=($!)
  other=$(window_starting "Keys elsewhere" 100)
  [ -n "$other" ] || fail "the other program's window did not show"
  # The second instance of the program, on a home of its own.
  if [[ " $moved_rows " == *" twin "* ]]; then
    home2=$scratch/home2
    mkdir -p "$home2/Documents"
    env -u XDG_DOCUMENTS_DIR HOME="$home2" XDG_CONFIG_HOME="$home2/.config" \
      XDG_DATA_HOME="$home2/.local/share" XDG_CACHE_HOME="$home2/.cache" \
      XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb \
      "$program" >"$scratch/twin_out.txt" 2>&1 &
    twin=$!
    pids+=("$twin")
    twin_main=""
    for _ in $(seq 100); do
      for twin_main in $(shown_of "$twin") ""; do
        [[ "$(xdotool getwindowname "$twin_main" 2>/dev/null)" == "Perlix 6"* ]] && break
      done
      [ -n "$twin_main" ] && break
      sleep 0.1
    done
    [ -n "$twin_main" ] || fail "the second instance's main window did not show"
    # Its splash screen goes by itself.
    for _ in $(seq 40); do
      [ "$(shown_of "$twin" | paste -sd' ')" = "$twin_main" ] && break
      sleep 0.5
    done
  fi
  for round in $(seq "$rounds"); do
    for row in $moved_rows; do
      for try in $(seq "$tries"); do
        cell_started=$SECONDS
        tried[$row,moved]=$((${tried[$row,moved]:-0} + 1))
        if ! "moved_$row"; then
          lost[$row,moved]=$((${lost[$row,moved]:-0} + 1))
          echo "LOST: round $round, row $row, try $try" >&2
          [ -n "$shots" ] && screen_shot "$shots/keysahead_${window_manager}_${row}_moved_$try.png"
        fi
        echo "round $round, $row, moved, try $try: $((SECONDS - cell_started)) s" >&2
      done
    done
  done
fi

echo "keys typed ahead, $window_manager, $rounds round(s), $busy core(s) kept busy: keys lost of tries"
printf '  %-8s' row
for column in $columns; do printf ' %-10s' "$column"; done
echo
for row in $only_rows; do
  printf '  %-8s' "$row"
  for column in $columns; do
    printf ' %-10s' "${lost[$row,$column]:-0}/${tried[$row,$column]:-0}"
    [ "${lost[$row,$column]:-0}" -eq 0 ] || failed=1
  done
  echo
done
for row in $moved_rows; do
  printf '  %-8s %-10s (moved to another program)\n' "$row" "${lost[$row,moved]:-0}/${tried[$row,moved]:-0}"
  [ "${lost[$row,moved]:-0}" -eq 0 ] || failed=1
done
echo "the table took $((SECONDS - started)) s"
end_program
exit "$failed"
