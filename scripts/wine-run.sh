#!/usr/bin/env bash
# Runs a Windows program under Debian's 64-bit Wine loader (the emulator of the x86_64 build).
# Listing a test program's tests has no side effects: a start that fails without a word (seen
# once at the start of a test run) is tried again before the run is given up.
wine=/usr/lib/wine/wine64
case " $* " in
  *" --gtest_list_tests "*)
    for attempt in 1 2 3; do
      out=$("$wine" "$@" 2>&1)
      rc=$?
      if [ "$rc" -eq 0 ] || [ -n "$out" ]; then
        printf '%s\n' "$out"
        exit "$rc"
      fi
      echo "wine-run: listing failed without output (attempt $attempt), trying again" >&2
      sleep 2
    done
    exit "$rc"
    ;;
esac
exec "$wine" "$@"
