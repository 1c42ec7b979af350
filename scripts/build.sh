#!/usr/bin/env bash
# Configures and builds both programs: build/x86_64 (with tests) and build/i686 (the program and
# the programs of its win32 tests, tests/win32).
#   LEDG_BUILD_DIR   root of the build folders (default: build)
#   LEDG_ONLY_X64=1  skip the 32-bit build
#   LEDG_TARGET      what to build of the 64-bit tree (default: everything)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${LEDG_BUILD_DIR:-$root/build}
jobs=$(nproc)
cmake -S "$root" -B "$out/x86_64" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
      ${LEDG_PAYLOAD_DIR:+-DLEDG_PAYLOAD_DIR="$LEDG_PAYLOAD_DIR"} >/dev/null
cmake --build "$out/x86_64" -j "$jobs" ${LEDG_TARGET:+--target "$LEDG_TARGET"}
if [ "${LEDG_ONLY_X64:-0}" != 1 ]; then
  cmake -S "$root" -B "$out/i686" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" \
        -DLEDG_TESTS=OFF -DLEDG_WIN32_TESTS=ON ${LEDG_PAYLOAD_DIR:+-DLEDG_PAYLOAD_DIR="$LEDG_PAYLOAD_DIR"} >/dev/null
  cmake --build "$out/i686" -j "$jobs" --target javit win32_test_programs
fi
