#!/usr/bin/env bash
# /verify's cost: bench_verify.exe (the check of the five program files against the program's
# own SHA-256 over plain ReadFile, then the whole /verify process against /? up to its first message),
# then sha256sum of the same five files on the host, in the same run.
#   bash bench/verify.sh [turns]     (after a build; default 9 turns)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
turns=${1:-9}
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
source "$root/scripts/wine-env.sh"
work=$(mktemp -d /tmp/ledg-bench-verify.XXXXXX)
trap 'rm -rf "$work"; ledg_env_stop' EXIT
/usr/lib/wine/wine64 "$build/bench/bench_verify.exe" "$(winepath_of "$build/src/javit.exe")" \
  "$turns" "$(winepath_of "$work")"
prg=$work/ledg_bench_verify/LEDGPRG/2026
for _ in $(seq "$turns"); do
  start=$(date +%s%N)
  sha256sum "$prg/ini.txt" "$prg/ini_data.txt" "$prg/ledgprg.exe" "$prg/ledgprg.chm" \
    "$prg/uzem.chm" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
done | sort -n | awk '{a[NR]=$1} END {printf "sha256sum of the same files:   %8.1f ms (median)\n", a[int((NR+1)/2)] / 1000}'
