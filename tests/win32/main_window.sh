#!/usr/bin/env bash
# The 32-bit program's main window through an update started from it as an operator does (F10)
# on the sample installation (scripts/sample-install.sh), on the run's screen
# (scripts/wine32-env.sh): its caption, and the screen once the success message is up — the
# checklist marked, the message on top — the same pixel for pixel as the 64-bit program's in
# the same state. The window, its fonts, the checklist's images and the button's picture are
# drawn by 32-bit code here. The pictures stay in OUT_DIR.
#   main_window.sh JAVIT32 JAVIT64 OUT_DIR
set -euo pipefail
javit32=$1 javit64=$2 out=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
: "${LEDG_WINE32:?runs under scripts/wine32-env.sh}" "${DISPLAY:?}" "${WINEPREFIX:?}"
server_dir=$LEDG_PG_DIR
LEDG_PG_START=0 source "$root/scripts/pg-env.sh"
LEDG_PG_DIR=$server_dir
source "$root/scripts/sample-install.sh"
source "$root/scripts/screen.sh"
caption='Ledgora+ verzió frissítés - 2026.01.21'
mkdir -p "$out"
rm -f "$out"/main_window_*.png

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Presses and lets go of a key as the keyboard does (XTEST), once the window has the keyboard
# focus: Wine gives the focus when it activates the window, a moment after the window is on
# screen. Not sent to the window (XSendEvent, xdotool's --window): the window that a press
# closes is gone by the time its release is sent, and xdotool then leaves the key down in the X
# server, so that the next program never gets its press.
key_to() {
  local w=$1 key=$2 pid=$3 focus=
  for _ in $(seq 1200); do
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    if [ "$focus" = "$w" ]; then
      xdotool key "$key"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  echo "window $w never had the focus (last: ${focus:-none}" \
    "\"$(xdotool getwindowname "$focus" 2>/dev/null || true)\")" >&2
  return 1
}

# Waits at most 120 s for the program to end; its exit code in code.
wait_for_end() {
  local pid=$1
  for _ in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  code=0
  wait "$pid" || code=$?
}

# One run: start, F10, the picture once two in a row are the same, the message answered. Runs in
# a subshell of its own (its output is the area): the program's output goes to standard error,
# so that it never holds the caller's pipe, and a failure ends the program with the run.
picture_of() {
  local bits=$1 main message code
  local picture=$out/main_window_$bits.png
  ledg_sample_install
  if [ "$bits" = 32 ]; then
    (cd "$WINEPREFIX/drive_c" && exec "$LEDG_WINE32" "$javit32") >&2 &
  else
    (cd "$WINEPREFIX/drive_c" && exec /usr/lib/wine/wine64 "$javit64") >&2 &
  fi
  pid=$!  # not local: the trap runs as the subshell ends
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  main=$(ledg_window_named '^Ledgora. verzió frissítés - ' "$pid") ||
    fail "$bits-bit: no main window within 120 s"
  [ "$(xdotool getwindowname "$main")" = "$caption" ] ||
    fail "$bits-bit: caption \"$(xdotool getwindowname "$main")\""
  key_to "$main" F10 "$pid" || fail "$bits-bit: F10 could not be given to the main window"
  message=$(ledg_window_named '^Üzenet$' "$pid") || fail "$bits-bit: no message after the update"
  read -r l t r b < <(ledg_window_extent "$main")
  read -r ml mt mr mb < <(ledg_window_extent "$message")
  ((ml < l)) && l=$ml; ((mt < t)) && t=$mt; ((mr > r)) && r=$mr; ((mb > b)) && b=$mb
  local area="$((r - l))x$((b - t))+$l+$t"
  ledg_settled_picture "$area" "$picture" || fail "$bits-bit: the screen did not settle within 30 s"
  key_to "$message" F10 "$pid" || fail "$bits-bit: F10 could not be given to the message"
  wait_for_end "$pid" || fail "$bits-bit: still running 120 s after the success message was answered"
  [ "$code" = 0 ] || fail "$bits-bit: exit code $code after the success message"
  echo "$area"
}

ledg_sample_database "$(dirname "$(dirname "$javit32")")"
area32=$(picture_of 32)
area64=$(picture_of 64)
[ "$area32" = "$area64" ] || fail "the windows stand elsewhere: $area32 (32-bit), $area64 (64-bit)"
# Not a blank screen: the upper panel's blue is there.
blue=$(convert "$out/main_window_32.png" -fill black +opaque '#78BBE2' -fill white -opaque '#78BBE2' \
  -format '%[fx:int(mean*w*h+0.5)]' info:)
((blue > 5000)) || fail "the 32-bit picture holds $blue pixels of the panel's blue"
differing=$(compare -metric AE "$out/main_window_32.png" "$out/main_window_64.png" null: 2>&1 || true)
[ "$differing" = 0 ] ||
  fail "$differing pixels differ: $out/main_window_32.png and $out/main_window_64.png"
echo "the 32-bit main window ($area32) is the 64-bit one pixel for pixel"
