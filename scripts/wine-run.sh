#!/usr/bin/env bash
# Runs a Windows program under Debian's 64-bit Wine loader (the emulator of the x86_64 build).
#
# No run ends without a word: Wine's own errors (WINEDEBUG=err+all) go with the program's
# standard error into a file of the run's own. When the program ends with a failure the file is
# shown after its output, with the exit code in words; when it passes, only the program's own
# lines of it are shown and the file is removed.
#
# The test run's retries (scripts/test.sh): listing a test program's cases has no side effects,
# and a listing that Wine ends without a word (seen once at the start of a run) is asked for once
# more; a program that Wine's loader could not start at all (it failed to map the shared user
# data at its fixed address, before any code of the program ran; seen once in a run of two
# hundred test programs) is started once more. Nothing that ran is ever run twice.
wine=/usr/lib/wine/wine64
errors=$(mktemp /tmp/ledg-wine-err.XXXXXX)
trap 'rm -f "$errors"' EXIT

# The exit code in words. Wine hands a Windows exit code on cut to its low 8 bits: an
# exception that ended a program (0xC0000005 and the like) arrives as its last byte.
words() {
  case $1 in
    1) echo "test cases failed, or the program's own failure code" ;;
    3) echo "abort(): std::terminate or an assertion (or a breakpoint, 0x80000003)" ;;
    5) echo "0x...05: an access violation (0xC0000005) if no other message says otherwise" ;;
    9) echo "0x...09: a fail-fast or stack buffer overrun (0xC0000409)?" ;;
    124) echo "ended by the test program's watchdog (a step did not end in time)" ;;
    253) echo "0x...FD: a stack overflow (0xC00000FD)?" ;;
    13[0-9] | 14[0-9] | 15[0-9]) echo "Wine's loader was ended by signal $(($1 - 128)) ($(kill -l $(($1 - 128)) 2>/dev/null))" ;;
    *) echo "no known meaning" ;;
  esac
}

run() {
  WINEDEBUG=err+all "$wine" "$@" 2>"$errors"
}

case " $* " in
  *" --gtest_list_tests "*)
    out=$(run "$@")
    rc=$?
    if [ "$rc" -ne 0 ] && [ -z "$out" ]; then
      echo "wine-run: the listing ended without output (code $rc: $(words "$rc")); Wine said:" >&2
      cat "$errors" >&2
      echo "wine-run: asking once more" >&2
      sleep 2
      out=$(run "$@")
      rc=$?
    fi
    ;;
  *)
    run "$@"
    rc=$?
    if [ "$rc" -ne 0 ] && grep -q 'failed to map the shared user data' "$errors"; then
      echo "wine-run: Wine's loader could not start $(basename "$1") (code $rc); Wine said:" >&2
      cat "$errors" >&2
      echo "wine-run: starting it once more" >&2
      run "$@"
      rc=$?
    fi
    ;;
esac
[ -n "${out+set}" ] && printf '%s\n' "$out"
if [ "$rc" -ne 0 ]; then
  if [ -s "$errors" ]; then
    echo "---- standard error and Wine's errors of the run ----" >&2
    cat "$errors" >&2
  fi
  echo "wine-run: $(basename "$1") ended with exit code $rc: $(words "$rc")" >&2
else
  grep -Ev '^[0-9a-f]{4}:(err|fixme|warn|trace):' "$errors" >&2
fi
exit "$rc"
