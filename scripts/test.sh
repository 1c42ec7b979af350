#!/usr/bin/env bash
# Set-up, the checks of the sources (formatting, includes), build of both programs, and every
# test under Wine (one prefix, one Xvfb, one PostgreSQL for the whole run; all removed at the
# end): the 64-bit suite, then the 32-bit program's main paths under the emulated 32-bit Wine
# (label win32, build/i686), with the test presets of CMakePresets.json. Extra arguments go to
# both ctest runs (e.g. -R Locator, -L unit); LEDG_BUILD_DIR as for scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${LEDG_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/check-sources.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine32-env.sh"
cd "$root"
# Retries for Wine's start-up only: scripts/wine-run.sh asks once more for a test program's list
# of cases when Wine ends the listing without a word, and starts a test program once more when
# Wine's loader could not start it at all. No test is run twice: a time-out, or an updater that
# Wine does not start, is a failure, so that a start-up regression of the program shows.
status=0
ctest --preset x86_64 --test-dir "$out/x86_64" -j "$(nproc)" "$@" || status=$?
# Emulated, several times slower: one case at a time, after the 64-bit suite.
ctest --preset i686 --test-dir "$out/i686" "$@" || status=$?
exit "$status"
