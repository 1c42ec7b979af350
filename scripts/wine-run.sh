#!/usr/bin/env bash
# Runs a Windows program under Debian's 64-bit Wine loader (the emulator of the x86_64 build).
# The test run's one retry (scripts/test.sh): listing a test program's cases has no side
# effects, and a listing that Wine ends without a word (seen once at the start of a run) is
# asked for once more. Nothing else is ever run twice.
wine=/usr/lib/wine/wine64
case " $* " in
  *" --gtest_list_tests "*)
    out=$("$wine" "$@" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] && [ -z "$out" ]; then
      echo "wine-run: the listing ended without output (code $rc), asking once more" >&2
      sleep 2
      out=$("$wine" "$@" 2>&1)
      rc=$?
    fi
    printf '%s\n' "$out"
    exit "$rc"
    ;;
esac
exec "$wine" "$@"
