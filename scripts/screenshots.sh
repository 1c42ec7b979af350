#!/usr/bin/env bash
# The pictures of the documentation, taken from the running program on a sample installation
# (scripts/sample-install.sh) in a Wine prefix, a screen and a PostgreSQL server of their own:
# the main window as the operator first sees it, and the parameter list of /? (a message).
# Each picture is taken once the screen has settled (scripts/screen.sh).
#   bash scripts/screenshots.sh [OUT_DIR]     (after a build; default docs/images)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
out=${1:-$root/docs/images}
javit=$build/src/javit.exe
source "$root/scripts/run-env.sh"
source "$root/scripts/sample-install.sh"
source "$root/scripts/screen.sh"
mkdir -p "$out"

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

# Runs the program with args until a window whose name matches pattern is on screen, takes its
# picture (frame included) and ends the program.
shot() {
  local pattern=$1 file=$2 pid w l t r b
  shift 2
  ledg_sample_install
  (cd "$WINEPREFIX/drive_c" && exec /usr/lib/wine/wine64 "$javit" "$@") >&2 &
  pid=$!
  w=$(ledg_window_named "$pattern" "$pid") || fail "no window \"$pattern\" of javit.exe $*"
  read -r l t r b < <(ledg_window_extent "$w")
  ledg_settled_picture "$((r - l))x$((b - t))+$l+$t" "$out/$file" ||
    fail "the screen did not settle: $file"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/$file"
}

ledg_sample_database "$build"
shot '^Ledgora. verzió frissítés - ' main_window.png
shot '^Üzenet$' parameter_list.png /?
