#!/usr/bin/env bash
# Screenshot of the program's parameter list (show_info) on a screen of the given density and
# size: the test keeps the window open until the picture is taken.
#   message_screenshot.sh GUI_TESTS DPI WIDTHxHEIGHT PREFIX OUT.png
set -euo pipefail
program=$1 out=$5
export LEDG_DPI=$2 LEDG_SCREEN=$3 LEDG_WINEPREFIX=$4
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/wine-env.sh"
trap ledg_env_stop EXIT
done_file=$(mktemp -u /tmp/ledg-shot.XXXXXX)
export LEDG_SCREENSHOT_DONE="Z:${done_file//\//\\}"
/usr/lib/wine/wine64 "$program" --gtest_filter=MessageScreenshot.* &
test_pid=$!
for _ in $(seq 100); do
  xdotool search --name "Üzenet" >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
import -window root "$out"
touch "$done_file"
wait "$test_pid"
rm -f "$done_file"
