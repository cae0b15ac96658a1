# Sourced by the tests that run the program under a real X server with a
# window manager, as `source XSession.sh <session> [tool...] -- "$@"`
# (the test's own arguments after the "--"): skips (77) when Xvfb,
# openbox, xprop or a tool named is missing, makes the scratch folder
# $scratch (named after the session), starts Xvfb on a display of its own
# and openbox on it, and stops both and removes the folder on exit. The
# caller adds the pids of what else it starts to $pids; it may set
# $screen_size (1280x1024 unless set) before, and $window_manager to none
# for a session with no window manager at all (openbox unless set).
# start_program starts the program on a fresh home (start_main also waits
# for its main window), write_user_database puts a user's database there
# first, end_program ends it, window_starting waits for a
# window, frame and settled_frame tell where a window's frame is, screen_shot saves what the screen shows and fail notes a failure
# (in $failed, with a screenshot in the caller's $shots folder, if it has
# one).
# A test whose X server or window manager goes away while it runs has not
# found a fault of the program: it says so, with what the server and the
# window manager wrote, and is run again (three tries in all); every other
# ending is the test's own.
session=$1
shift
tools=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  tools+=("$1")
  shift
done
[ $# -gt 0 ] && shift
window_manager=${window_manager:-openbox}
wm_tools=(openbox)
[ "$window_manager" = none ] && wm_tools=()
for tool in Xvfb "${wm_tools[@]}" xprop "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

# The status of a try that lost its X server or window manager.
x_lost=75
if [ -z "${PERLIX_X_TRY:-}" ]; then
  for try in 1 2 3; do
    PERLIX_X_TRY=$try bash "$0" "$@"
    status=$?
    [ "$status" = "$x_lost" ] || exit "$status"
    echo "NOTE: try $try of $(basename "$0") lost its X server or window manager; running it again" >&2
  done
  echo "FAILED: every try of $(basename "$0") lost its X server or window manager" >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-$session-XXXXXX")
pids=()
shot_pids=()

# own <pid>: whether the process is still a child of this shell. A child
# that has ended is reaped at once, and on a busy machine its number soon
# goes to another process, perhaps another test's X server: only a child
# still running is ever sent a signal.
own() {
  local stat state parent
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  read -r state parent _ <<<"$stat"
  [ "$parent" = "$$" ] && [ "$state" != Z ]
}

# stop <pid>: ends the child if it still runs, and waits for it.
stop() {
  if own "$1"; then
    kill "$1" 2>/dev/null
  elif [ -e "/proc/$1" ]; then
    echo "NOTE: pid $1, which this test started, ended before; it is now $(cat "/proc/$1/comm" 2>/dev/null), another's, and is left alone" >&2
  fi
  wait "$1" 2>/dev/null
}

# x_gone: whether the X server or the window manager has gone; says which,
# and how, with what each wrote.
x_gone() {
  local status what=""
  if ! own "$xvfb"; then
    wait "$xvfb" 2>/dev/null
    status=$?
    what="the X server (Xvfb, pid $xvfb) ended with status $status"
    [ "$status" -gt 128 ] && what+=" (signal $((status - 128)): $(kill -l $((status - 128)) 2>/dev/null))"
  elif [ -n "$wm" ] && ! own "$wm"; then
    wait "$wm" 2>/dev/null
    what="the window manager (openbox, pid $wm) ended with status $?"
  elif ! xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then
    what="the X server on $DISPLAY does not answer"
  fi
  [ -n "$what" ] || return 1
  echo "X SERVER LOST: $what" >&2
  echo "--- Xvfb's output:" >&2
  cat "$scratch/xvfb.log" >&2
  echo "--- openbox's output:" >&2
  cat "$scratch/openbox.log" >&2 2>/dev/null
  echo "---" >&2
  return 0
}

cleanup() {
  local status=$? pid
  # A failure where the X server went away is no failure of the program.
  if [ "$status" != 0 ] && [ "$status" != 77 ] && [ "$status" != "$x_lost" ] &&
    [ -n "${wm+set}" ] && x_gone; then
    status=$x_lost
  fi
  for pid in "${pids[@]}"; do
    stop "$pid"
  done
  # The screenshots still being written.
  for pid in "${shot_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it.
exec 3>"$scratch/display"
# The screen is also kept in a file ($scratch/Xvfb_screen0), for a
# screenshot where no X screenshot tool is installed.
Xvfb -displayfd 3 -screen 0 "${screen_size:-1280x1024}x24" -fbdir "$scratch" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
exec 3>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "SKIPPED: Xvfb did not start"
  cat "$scratch/xvfb.log"
  exit 77
fi
export DISPLAY=":$(head -n1 "$scratch/display")"
wm=""
if [ "$window_manager" != none ]; then
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm=$!
  pids+=("$wm")
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

# The id of the visible window whose title starts with $1, waiting for it a
# while ($2 tenths of a second, 50 unless given). A search fails outright
# when a window goes while it looks (the splash screen): it is tried again.
window_starting() {
  local pattern id
  pattern="^$(printf '%s' "$1" | sed -e 's/[][\\.*^$]/\\&/g')"
  for _ in $(seq "${2:-50}"); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

# start_program <program> [NAME=value...]: the program on a fresh home
# ($home, with an empty Documents folder), its output in $scratch/out.txt,
# its pid in $app; the NAME=value pairs go into its environment.
start_program() {
  local program=$1
  shift
  home=$scratch/home
  mkdir -p "$home/Documents" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb "$@" \
    "$program" >"$scratch/out.txt" 2>&1 &
  app=$!
  pids+=("$app")
}

# start_main <program> [NAME=value...]: start_program, and the id of the
# main window, once it shows, in $main; the test ends when it does not.
start_main() {
  start_program "$@"
  main=$(window_starting "Perlix 6" 100)
  if [ -z "$main" ]; then
    fail "the main window did not show"
    cat "$scratch/out.txt" >&2
    exit 1
  fi
}

# write_user_database <number> <name> <file>: a counts database of the
# user's with one variable Sex and three age groups, as the define window
# writes one, in the documents folder of the home start_program makes,
# before the program starts.
write_user_database() {
  local f=1 at=0 field name width sex age user_dir=$scratch/home/Documents/Perlix/data/user
  mkdir -p "$user_dir"
  printf '[Database%s]\r\nName=%s\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\nIncidenceFile=%s.txd\r\nMortalityFile=%s.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n[Format=D%s_Sex]\r\n1=Male\r\n2=Female\r\n' \
    "$1" "$2" "$3" "$3" "$1" >>"$user_dir/user.des"
  {
    printf '[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=7\r\nRecordLength=44\r\n'
    for field in "Sex:2" "Age:4" "Cancer Incidence Count:6" "Incidence Population:8" \
      "Cancer Mortality Count:6" "All Causes Mortality Count:8" "Mortality Population:10"; do
      name=${field%:*}
      width=${field##*:}
      printf '[Field%s]\r\nType=S\r\nByteOffset=%s\r\nLength=%s\r\nFieldName=%s\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n' \
        "$f" "$at" "$width" "$name"
      f=$((f + 1))
      at=$((at + width))
    done
  } >"$user_dir/$3.kqs"
  for sex in 1 2; do
    for age in 0 40 70; do
      printf '%2d%4d%6d%8d%6d%8d%10d\r\n' "$sex" "$age" $((100 + age)) 50000 $((20 + age)) \
        $((300 + 4 * age)) 50000
    done
  done >"$user_dir/$3.txd"
}
# screen_shot <file.png>: the whole screen, by ImageMagick's import where
# it is installed, else from the screen's file by python3 (the file copied
# at once, the picture made from the copy meanwhile); nothing where
# neither is.
screen_shot() {
  mkdir -p "$(dirname "$1")"
  if command -v import >/dev/null 2>&1; then
    import -window root "$1" 2>/dev/null
  elif command -v python3 >/dev/null 2>&1; then
    local copy=$scratch/shot_${#shot_pids[@]}.xwd
    cp "$scratch/Xvfb_screen0" "$copy"
    python3 "$(dirname "${BASH_SOURCE[0]}")/ScreenFile.py" "$copy" "$1" &
    shot_pids+=($!)
  fi
}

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

# menu_open: whether a pop-up menu of the program ($program) shows, waiting a while
# ($1 tenths of a second) for it: a window of the program's class (which
# only its windows of their own bear) that the window manager leaves alone.
menu_open() {
  local id
  for _ in $(seq "$1"); do
    for id in $(xdotool search --onlyvisible --classname "$(basename "$program")" 2>/dev/null); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    sleep 0.1
  done
  return 1
}

# menu_closed: Escape closes the menu, and once more leaves the menu bar.
menu_closed() {
  xdotool key Escape
  for _ in $(seq 30); do
    menu_open 1 || break
  done
  xdotool key Escape
}

# focused <id>: waits until the window has the keys; fails when after five
# seconds it still has not.
focused() {
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# run_first_cohort: a run on Male and the first site, picked with the mouse
# in the main window $main (the variable list's first two lines, the value
# list's first line), then F9; waits a bounded while for the main window to
# have the keys again (on a loaded machine a run takes a while, its
# progress window holding the keys).
run_first_cohort() {
  local at
  for at in "24 90" "362 91" "24 103" "362 91"; do
    xdotool mousemove --window "$main" $at click 1
    sleep 0.4
  done
  xdotool mousemove 5 5 key F9
  sleep 1
  for _ in $(seq 12); do
    focused "$main" && break
  done
  sleep 1
}

# clipboard: the text on the clipboard.
clipboard() {
  python3 -c 'import tkinter; r = tkinter.Tk(); r.withdraw(); print(r.clipboard_get())' 2>/dev/null
}

# copied: the text of the control with the keys, copied to the clipboard.
copied() {
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  clipboard
}

# keysyms <text>: the keys that type the text, one a line.
keysyms() {
  local c i
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    case $c in
    [a-zA-Z0-9]) echo "$c" ;;
    /) echo slash ;;
    .) echo period ;;
    _) echo underscore ;;
    -) echo minus ;;
    *)
      echo "keysyms: no key for \"$c\"" >&2
      exit 1
      ;;
    esac
  done
}

# window_gone <id>: waits (5 s at most) until the window no longer shows;
# fails when it still does.
window_gone() {
  for _ in $(seq 50); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  return 1
}

# end_program: ends the program, if it still runs, and waits for it.
end_program() {
  stop "$app"
}

failed=0
failures=0
fail() {
  echo "FAILED: $*" >&2
  # Every later step would fail as well: the test ends here, to be run
  # again.
  x_gone && exit "$x_lost"
  failed=1
  [ -n "${shots:-}" ] && screen_shot "$shots/${session}_failed_$((++failures)).png"
}
