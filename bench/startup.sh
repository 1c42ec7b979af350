#!/usr/bin/env bash
# Start-up of the updater against the least Win32 program that shows a window, in the same
# prefix and the same run (bench_startup.exe, in turns): N runs each, medians and their ratio.
# No installation is set up: the updater's window appears, then its message about the path.
#   bash bench/startup.sh [runs]     (after a build; default 20 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
source "$root/scripts/wine-env.sh"
trap 'ledg_env_stop' EXIT
/usr/lib/wine/wine64 "$build/bench/bench_startup.exe" "$(winepath_of "$build/src/javit.exe")" "$runs"
