#!/usr/bin/env bash
# Configures and builds both programs with the presets of CMakePresets.json: build/x86_64 (with
# tests) and build/i686 (the program and the programs of its win32 tests, tests/win32).
#   LEDG_BUILD_DIR    root of the build folders (default: build)
#   LEDG_ONLY_X64=1   skip the 32-bit build
#   LEDG_TARGET       what to build of the 64-bit tree (default: everything)
#   LEDG_PAYLOAD_DIR  folder of the seven payload files (default: sample files are generated)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${LEDG_BUILD_DIR:-$root/build}
cd "$root"
build() {
  cmake --preset "$1" -B "$out/$1" ${LEDG_PAYLOAD_DIR:+-DLEDG_PAYLOAD_DIR="$LEDG_PAYLOAD_DIR"} >/dev/null
  cmake --build "$out/$1" -j "$(nproc)" "${@:2}"
}
build x86_64 ${LEDG_TARGET:+--target "$LEDG_TARGET"}
[ "${LEDG_ONLY_X64:-0}" = 1 ] || build i686
