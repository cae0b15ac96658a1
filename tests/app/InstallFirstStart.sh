#!/usr/bin/env bash
# Installs the built program into a scratch prefix, checks that the program,
# its help, the shipped database, the desktop entry and the icon are where
# they belong, starts the installed command once on a fresh home (it makes
# its folders and copies the shipped database into the documents folder),
# and then runs the first-start window tests against the installed program's
# directory, through to a computed report.
# Usage: InstallFirstStart.sh <build-dir> <test_app>
set -euo pipefail
build=$1
test_app=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/perlix-install-XXXXXX")
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
program_dir=$(dirname "$(readlink -f "$prefix/bin/perlix")")
[ -x "$program_dir/perlix" ] || fail "bin/perlix does not lead to the program"
[ -f "$program_dir/help/About_PERLIX.htm" ] || fail "the help pages are not beside the program"
[ -f "$program_dir/data/protected/protected.des" ] || fail "the shipped database is not beside the program"
desktop=$prefix/share/applications/perlix.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -q "^Exec=\"$prefix/bin/perlix\" %f$" "$desktop" || fail "the desktop entry does not start the program"
grep -q "^Icon=$prefix/share/icons/hicolor/scalable/apps/perlix.svg$" "$desktop" || fail "the desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/perlix.svg" ] || fail "no icon"

# The installed command on a fresh home: it prepares the documents folder
# before its window opens.
home=$scratch/home
mkdir -p "$home"
env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/perlix" >/dev/null 2>&1 &
program_pid=$!
copied=$home/Documents/Perlix/data/protected/protected.des
for _ in $(seq 1 300); do
  if [ -f "$copied" ] && [ -d "$home/Documents/Perlix/data/SA" ]; then
    break
  fi
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
[ -f "$copied" ] || fail "the first start did not put the shipped database in the documents folder"
cmp -s "$copied" "$program_dir/data/protected/protected.des" || fail "the copied descriptor differs"

PERLIX_INSTALLED_PROGRAM_DIR=$program_dir QT_QPA_PLATFORM=offscreen \
  "$test_app" --gtest_filter='FirstStartTest.*' --gtest_brief=1
