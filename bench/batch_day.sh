#!/usr/bin/env bash
# The batch day of an administrator of fifty shops (tests/batch_day/batch_day.sh) on a Wine
# prefix, a screen and a PostgreSQL server of its own, with the shops where an administrator
# keeps them (C:\SHOPS, the logs in C:\LOGS, the program in C:\javit): day.bat verifies every
# shop, updates those that need it, verifies again, restores two, and meets a typo and an
# unknown switch. Prints the table of the shops' kinds and exit codes and the time of day.bat.
#   bash bench/batch_day.sh [shops]     (after a build; default 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
source "$root/scripts/run-env.sh"
LEDG_DAY_DIR="" bash "$root/tests/batch_day/batch_day.sh" "$build/src/javit.exe" \
  "$build/tests/batch_stand_in.exe" "${1:-50}"
