#!/usr/bin/env bash
# Runs a 32-bit Windows program with the 32-bit Wine of scripts/wine32-env.sh (the emulator of
# the i686 build's tests).
exec "${LEDG_WINE32:?runs under scripts/wine32-env.sh, which sets LEDG_WINE32}" "$@"
