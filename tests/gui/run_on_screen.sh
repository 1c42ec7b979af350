#!/usr/bin/env bash
# Runs GUI test cases on a screen of another density and size, in a Wine prefix and an Xvfb
# of their own (the density is read when a program starts, from its prefix); both go when the
# cases end. A step of the set-up that fails says so.
#   run_on_screen.sh TEST_PROGRAM DPI WIDTHxHEIGHT GTEST_FILTER
set -euo pipefail
trap 'echo "run_on_screen: line $LINENO failed (exit $?): $BASH_COMMAND" >&2' ERR
program=$1
export LEDG_DPI=$2 LEDG_SCREEN=$3
unset LEDG_WINEPREFIX
filter=$4
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/wine-env.sh"
trap ledg_env_stop EXIT
"$root/scripts/wine-run.sh" "$program" --gtest_filter="$filter"
