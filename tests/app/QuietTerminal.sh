#!/usr/bin/env bash
# A program started from a terminal prints nothing there in normal use. The
# program itself, under a real X server with a window manager (Xvfb and
# openbox), defines a database from a comma-separated file on a fresh home
# by its keys only: the menu, the file typed into the file dialog, the
# name, the file format from its list, each column picked from the
# drop-down lists of the variable grid, OK; then File > Print Setup is
# opened, walked through and cancelled, and it ends through its menu.
# Its standard error must be empty, and the database must exist.
# Usage: QuietTerminal.sh <perlix_scripted> [file for the standard error]
# (the program's test build, which plays PERLIX_INPUT); beside that file, a
# picture of the screen when the program does not end. Ends with 77
# (skipped) when Xvfb or openbox is missing.
set -uo pipefail
program=$1
keep=${2:-}
source "$(dirname "$0")/XSession.sh" quiet -- "$@"

home=$scratch/home
mkdir -p "$home/Documents" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# Age, cancer deaths, all deaths, population, where the file dialog starts.
printf '0,5,20,1000\n5,6,21,1100\n10,7,22,1200\n' >"$home/Documents/counts.csv"

# The file typed into the file dialog; the name; the fourth file format
# (counts, mortality only) from its list. Tab stays in the preview grid,
# so the first row of the variable grid is clicked; then each row's
# drop-down list is opened (F4), walked down to its letter and taken
# (Enter), and the next row reached (Down); the last by the mouse. OK, and Yes for the dummy
# cohort variable; the printer set-up shown (its paper size and orientation
# passed by Tab) and left with Escape; the program ends through its menu.
pick() {
  local downs=$1 keys="F4 WaitForList" i
  for ((i = 0; i < downs; i++)); do keys+=" Down"; done
  echo "$keys Enter Wait"
}
# Each window and list is waited for before the keys for it.
keys="Alt+D U WaitFor=Select_Data_File Wait Text=counts.csv Wait Enter"
keys+=" WaitFor=Define_Database: Wait Text=Quiet Tab Tab Down Down Down Down Wait"
keys+=" Click=56,429 Wait Right $(pick 0) Down $(pick 1) Down $(pick 2) Down"
# The last row's list by the mouse: its button, then the row of D; then
# by its keys once more, which keeps D (a click that a loaded machine
# delivers while the list still moves into place picks nothing).
keys+=" Click=203,470 WaitForList Wait Click=186,526 Wait $(pick 3)"
keys+=' Alt+O WaitFor=Alert Wait Enter WaitFor=Perlix_6.3.1_-_"Quiet"'
keys+=' Alt+F U WaitFor=Print_Setup Wait Tab Tab Tab Wait Escape'
keys+=' WaitFor=Perlix_6.3.1_-_"Quiet" Alt+F X'

env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb PERLIX_INPUT="$keys" \
  "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app=$!
pids+=("$app")
for _ in $(seq 300); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  # Still running after half a minute: what the screen shows says where it stopped.
  [ -n "$keep" ] && command -v import >/dev/null 2>&1 &&
    import -window root "${keep%.*}-stuck.png" 2>/dev/null
  own "$app" && kill "$app" 2>/dev/null
fi
wait "$app"
status=$?
[ -n "$keep" ] && cp "$scratch/err.txt" "$keep"
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: the program ended with status $status" >&2
  failed=1
fi
if ! grep -rqs "Name=Quiet" "$home/Documents/Perlix/data/user"; then
  echo "FAILED: the database \"Quiet\" was not defined" >&2
  failed=1
fi
if [ -s "$scratch/err.txt" ]; then
  echo "FAILED: the program wrote $(wc -l <"$scratch/err.txt") lines to its standard error:" >&2
  head -20 "$scratch/err.txt" >&2
  failed=1
fi
exit $failed
