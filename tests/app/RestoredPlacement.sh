#!/usr/bin/env bash
# The main window where the settings put it, under a real window manager
# (Xvfb and openbox, which frames it) on a 1024x768 screen: the window's
# place and size as the settings of an earlier start keep them (its
# frame's corner, the size of its inside), some from a larger screen. A
# window that fits comes back exactly there; one too large for the screen
# is made smaller, and one off the screen is pulled onto it, so that its
# whole frame is on the screen; a maximised one fills the screen.
# Usage: RestoredPlacement.sh <perlix> [screenshot folder]
# Ends with 77 (skipped) when Xvfb, openbox, xprop, xdotool or xwininfo is
# missing.
set -uo pipefail
program=$1
shots=${2:-}
screen_size=1024x768
source "$(dirname "$0")/XSession.sh" restored xdotool xwininfo -- "$@"
read -r screen_w screen_h <<<"${screen_size/x/ }"

# What the settings hold: left top width height maximised | what it shows:
# "same" (the frame at left/top, the inside at that size), "fitted" (the
# frame wholly on the screen, as large as the screen allows), "full" (the
# frame is the screen).
cases=(
  "150 90 720 480 0|same"
  "100 50 1003 823 0|fitted"
  "0 0 1200 600 0|fitted"
  "500 400 1300 900 0|fitted"
  "900 700 700 500 0|fitted"
  "100 50 1003 823 1|full"
)

# settings <left> <top> <width> <height> <maximised>: the settings file of
# a start before, with the window's placement.
settings() {
  local dir=$home/.config/"Korvo, Inc." key='Software\Korvo%2C%20Inc.\Perlix\6.3.1\'
  mkdir -p "$dir"
  printf '%s\n' "[HKEY_CURRENT_USER]" \
    "${key}WinX=dword:$(printf %08x "$1")" "${key}WinY=dword:$(printf %08x "$2")" \
    "${key}WinW=dword:$(printf %08x "$3")" "${key}WinH=dword:$(printf %08x "$4")" \
    "${key}WinIsMaximized=dword:$(printf %08x "$5")" >"$dir/Perlix.ini"
}

home=$scratch/home
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r stored shows <<<"$entry"
  read -r left top width height maximised <<<"$stored"
  n=$((n + 1))
  rm -rf "$home"
  settings $left $top $width $height $maximised
  start_main "$program"
  got=$(settled_frame "$main")
  read -r x y w h <<<"$got"
  inside=$(xwininfo -id "$main" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
  [ -n "$shots" ] && screen_shot "$shots/restored_$n.png"
  what="stored at $left,$top, $width x $height$([ "$maximised" = 1 ] && echo ", maximised")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] &&
    [ $((y + h)) -le "$screen_h" ] || fail "$what: frame $got is not wholly on the $screen_size screen"
  case $shows in
  same)
    [ "$x $y" = "$left $top" ] && [ "$inside" = "$width $height" ] ||
      fail "$what: frame $got with an inside of $inside, not where it was left"
    ;;
  fitted)
    # As large as it was, or as the screen allows.
    read -r iw ih <<<"$inside"
    { [ "$iw" = "$width" ] || [ "$w" = "$screen_w" ]; } &&
      { [ "$ih" = "$height" ] || [ "$h" = "$screen_h" ]; } ||
      fail "$what: frame $got with an inside of $inside is neither its stored size nor as large as the screen allows"
    ;;
  full)
    [ "$got" = "0 0 $screen_w $screen_h" ] || fail "$what: frame $got does not fill the screen"
    ;;
  esac
  end_program
done
exit $failed
