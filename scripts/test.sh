#!/usr/bin/env bash
# Set-up, build of both programs, and every test under Wine (one prefix, one Xvfb, one
# PostgreSQL for the whole run). Extra arguments go to ctest (e.g. -R Locator, -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# The database server first: started after Wine's, it made the first Wine test of the run
# end only when the others had (seen every time, cause not found).
source "$root/scripts/pg-env.sh"
trap 'ledg_pg_stop' EXIT
source "$root/scripts/wine-env.sh"
trap 'ledg_env_stop; ledg_pg_stop' EXIT
cd "$root/build/x86_64"
# A test that runs into its time limit is run once more: now and then a Wine program's end is
# not seen until Wine's other programs go quiet. A failure is never repeated, and a test that
# hangs for real times out twice.
ctest --output-on-failure -j "$(nproc)" --repeat after-timeout:2 "$@"
