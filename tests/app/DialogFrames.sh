#!/usr/bin/env bash
# Starts the program itself under a real X server with a window manager
# (Xvfb and openbox), opens dialogs by their keys, and reads what the window
# manager made of each with xprop: the dialog window type, transient for the
# main window, the actions the window manager allows (resizing and
# maximising only for a sizeable dialog), what it asks of the window
# manager's buttons (no minimise or maximise) and its frame (a resize handle
# along the bottom only for a sizeable dialog); a message box too, transient
# for the window it belongs to, and the file dialogs, transient for the window
# each was opened from. Offscreen, where these tests usually run, no window
# manager draws anything, so only this shows the frames a user sees.
# Usage: DialogFrames.sh <perlix_scripted> [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox or xprop is missing.
set -uo pipefail
program=$1
shots=${2:-}
source "$(dirname "$0")/XSession.sh" frames -- "$@"

# The id of the client window whose title is exactly $1, waiting for it.
window_named() {
  local id want="= \"${1//\"/\\\"}\""
  for _ in $(seq 150); do
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
      if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF -- "$want"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# keys | title | sizeable | the window it belongs to, when not the main
# one. The message box is the define window's refusal of OK with no column
# chosen; the next two are file dialogs and the last the font dialog, Qt's
# own whatever the desktop.
cases=(
  "Ctrl+D|Select Database|no|"
  "Alt+D E|Export Database|yes|"
  "Alt+H A|About Perlix|no|"
  "Alt+D U WaitFor=Select_Data_File Wait Text=counts.csv Wait Enter WaitFor=Define_Database: Wait Alt+O|Cannot Define Database|no|Define Database: counts.csv"
  "Ctrl+S|Save Session|yes|"
  "Alt+D E WaitFor=Export_Database Wait Alt+E|Export \"Scotland 2012-2016\"|yes|Export Database"
  "Alt+V F|Font|yes|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r keys title sizeable owner <<<"$entry"
  home=$scratch/home-${title// /}
  mkdir -p "$home/Documents"
  printf '0,5,20,1000\n5,6,21,1100\n' >"$home/Documents/counts.csv"
  env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
    PERLIX_INPUT="$keys" "$program" >"$home/out.txt" 2>&1 &
  app=$!
  pids+=("$app")
  main=$(window_named "Perlix 6.3.1 - \"Scotland 2012-2016\"")
  dialog=$(window_named "$title")
  if [ -z "$main" ] || [ -z "$dialog" ]; then
    fail "\"$title\" (keys \"$keys\") did not show"
    cat "$home/out.txt" >&2
  else
    # The window manager has framed it once it says how wide the frame is.
    for _ in $(seq 50); do
      xprop -id "$dialog" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
      sleep 0.1
    done
    props=$(xprop -id "$dialog" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_ALLOWED_ACTIONS \
      _NET_FRAME_EXTENTS _MOTIF_WM_HINTS)
    grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' <<<"$props" ||
      fail "\"$title\" is not a dialog window: $props"
    transient=$(grep -o 'WM_TRANSIENT_FOR(WINDOW): window id # 0x[0-9a-f]*' <<<"$props" |
      grep -o '0x[0-9a-f]*$')
    over=$main
    [ -n "$owner" ] && over=$(window_named "$owner")
    [ "$((transient))" = "$((over))" ] ||
      fail "\"$title\" is transient for ${transient:-nothing}, not its owner $over"
    # Openbox keeps a minimise and a close button on every dialog whatever
    # the window asks; a window of a fixed size it neither resizes nor
    # maximises.
    actions=$(grep '_NET_WM_ALLOWED_ACTIONS' <<<"$props")
    if [ "$sizeable" = yes ]; then
      grep -q _NET_WM_ACTION_RESIZE <<<"$actions" || fail "\"$title\" cannot be resized"
    else
      for unwanted in _NET_WM_ACTION_RESIZE _NET_WM_ACTION_MAXIMIZE_HORZ \
        _NET_WM_ACTION_MAXIMIZE_VERT; do
        grep -q "$unwanted" <<<"$actions" && fail "\"$title\" allows $unwanted: $actions"
      done
    fi
    # What the window asks of the window manager (flags, functions,
    # decorations): no minimise or maximise, neither as a function nor as
    # a button, nor "all" of them. Openbox itself still offers a minimise
    # on every dialog.
    read -r mflags mfunctions mdecor _ < <(grep -o '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = .*' \
      <<<"$props" | sed 's/.*= //; s/,//g')
    if [ -z "${mdecor:-}" ]; then
      fail "\"$title\" asks nothing of the window manager's buttons"
    else
      if [ $((mflags & 1)) -ne 0 ] && [ $((mfunctions & (1 | 8 | 16))) -ne 0 ]; then
        fail "\"$title\" asks for minimising or maximising (functions $mfunctions)"
      fi
      if [ $((mflags & 2)) -ne 0 ] && [ $((mdecor & (1 | 32 | 64))) -ne 0 ]; then
        fail "\"$title\" asks for a minimise or maximise button (decorations $mdecor)"
      fi
    fi
    # left, right, top, bottom: a grip bar makes the bottom wider than the
    # sides.
    read -r left right _ bottom < <(grep -o '_NET_FRAME_EXTENTS(CARDINAL) = .*' <<<"$props" |
      sed 's/.*= //; s/,//g')
    if [ -z "${bottom:-}" ]; then
      fail "\"$title\" has no frame"
    elif [ "$sizeable" = yes ] && [ "$bottom" -le "$left" ]; then
      fail "\"$title\" has no resize handle (frame $left $right $bottom)"
    elif [ "$sizeable" = no ] && [ "$bottom" -gt "$left" ]; then
      fail "\"$title\" has a resize handle (frame $left $right $bottom)"
    fi
    if [ -n "$shots" ]; then
      sleep 0.3
      screen_shot "$shots/frame_${title// /_}.png"
    fi
  fi
  end_program
done
exit $failed
