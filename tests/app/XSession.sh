# Sourced by the tests that run the program under a real X server with a
# window manager, as `source XSession.sh <session> [tool...]`: skips (77)
# when Xvfb, openbox, xprop or a tool named is missing, makes the scratch
# folder $scratch (named after the session), starts Xvfb on a display of
# its own and openbox on it, and stops both and removes the folder on
# exit. The caller adds the pids of what else it starts to $pids; it may
# set $screen_size (1280x1024 unless set) before.
# start_program starts the program on a fresh home (start_main also waits
# for its main window), window_starting waits for a window, screen_shot
# saves what the screen shows and fail notes a failure (in $failed, with a
# screenshot in the caller's $shots folder, if it has one).
session=$1
shift
for tool in Xvfb openbox xprop "$@"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-$session-XXXXXX")
pids=()
shot_pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # The screenshots still being written.
  for pid in "${shot_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it.
exec 3>"$scratch/display"
# The screen is also kept in a file ($scratch/Xvfb_screen0), for a
# screenshot where no X screenshot tool is installed.
Xvfb -displayfd 3 -screen 0 "${screen_size:-1280x1024}x24" -fbdir "$scratch" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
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
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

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

failed=0
failures=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
  [ -n "${shots:-}" ] && screen_shot "$shots/${session}_failed_$((++failures)).png"
}
