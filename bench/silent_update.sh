#!/usr/bin/env bash
# Times the updater's main job as scripts run it: `javit.exe /silent` on a fresh sample
# installation (network branch, database session with its probe, 28 MB written), N runs.
# Prints each run and the minimum, median and maximum in milliseconds.
#   bash bench/silent_update.sh [runs]     (after a build; default 5 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
source "$root/scripts/run-env.sh"
source "$root/scripts/sample-install.sh"
ledg_sample_database "$build"
times=()
for i in $(seq "$runs"); do
  ledg_sample_install
  start=$(date +%s%N)
  (cd "$WINEPREFIX/drive_c" && /usr/lib/wine/wine64 "$build/src/javit.exe" /silent)
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  times+=("$ms")
  echo "run $i: $ms ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "min %d  median %d  max %d ms\n", a[1], a[int((NR+1)/2)], a[NR]}'
