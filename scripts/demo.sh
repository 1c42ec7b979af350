#!/usr/bin/env bash
# Set-up, build, and the updater's main job on a sample installation in a fresh Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
LEDG_ONLY_X64=1 "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
trap 'ledg_env_stop' EXIT
/usr/lib/wine/wine64 "$root/build/x86_64/src/javit.exe" /silent
echo "javit exit code: $?"
