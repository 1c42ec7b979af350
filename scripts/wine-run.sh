#!/usr/bin/env bash
# Runs a Windows program under Debian's 64-bit Wine loader (the emulator of the x86_64 build).
exec /usr/lib/wine/wine64 "$@"
