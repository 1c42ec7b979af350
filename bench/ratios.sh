#!/usr/bin/env bash
# The program against the tools a user would use instead, each as a ratio in one run:
#   1. "Teljes index ellenőrzés" (the full check) against pg_amcheck --jobs=2 --heapallindexed
#      --index='public.*' on the same indexes (in turns);
#   2. "Index ellenőrzés", every catalogue index missing, against psql sending the same CREATE
#      INDEX statements one after another in one process (each on a fresh copy, in turns);
#   3. "Index ellenőrzés", every index right: requests per table, counted on the wire by a relay;
#   4. the update's file work as the real update does it (the replaced files kept as the
#      previous version) against CopyFileW to a temporary name, FlushFileBuffers, MoveFileExW of
#      the same files (bench_update_files.exe);
#   5. /verify's check of the five files against the program's own SHA-256 over plain ReadFile
#      (bench_verify.exe);
#   6. start to main window against the least Win32 program that shows a window
#      (bench_startup.exe).
# The database: LEDG_BENCH_ROWS rows per catalogue table (default 10 000), TERMEK with
# LEDG_BENCH_BIG (default 200 000); medians of LEDG_BENCH_RUNS turns (default 3; the
# programs' own benchmarks: LEDG_BENCH_TURNS, default 11, start-up 20).
#   bash bench/ratios.sh [BUILD_DIR [BASE_BUILD_DIR]]
# With BASE_BUILD_DIR (the x86_64 build of an earlier commit, with run_index_check, javit and
# the bench programs), each row is measured for both builds in the same run: before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
after=$(cd "${1:-$root/build/x86_64}" && pwd)
builds=("$after")
names=("")
if [ -n "${2:-}" ]; then
  builds=("$(cd "$2" && pwd)" "$after")
  names=("before" "after")
fi
rows=${LEDG_BENCH_ROWS:-10000}
big=${LEDG_BENCH_BIG:-200000}
runs=${LEDG_BENCH_RUNS:-3}
turns=${LEDG_BENCH_TURNS:-11}

source "$root/scripts/run-env.sh"
chmod 755 "$LEDG_PG_DIR"
log="$LEDG_PG_DIR/server.log"
mem=$(mktemp /tmp/ledg-bench-mem.XXXXXX)
work=$(mktemp -d /tmp/ledg-bench-ratios.XXXXXX)
trap 'rm -rf "$work" "$mem"; ledg_env_stop; ledg_pg_stop' EXIT
source "$root/bench/index_check_lib.sh"

label() { [ -n "${names[$1]}" ] && printf '%-7s' "${names[$1]}" || true; }
n=${#builds[@]}

# The check of each build in turns with the yardstick ($runs turns): the medians' ratios.
# setup runs before each run (a fresh copy); the yardstick's command prints its seconds.
declare -a times
in_turns() {  # what setup yardstick-command [check arguments...]
  local what=$1 setup=$2 yardstick=$3 out y_runs="" b s y_s
  shift 3
  times=()
  for _ in $(seq "$runs"); do
    for b in $(seq 0 $((n - 1))); do
      driver="${builds[$b]}/tests/index_check/run_index_check.exe"
      $setup
      out=$(check 2015 "$@")
      case "$out" in *ERROR*) echo "  the check failed: $out" >&2; exit 1 ;; esac
      times[$b]="${times[$b]:-} $(seconds "$out")"
    done
    y_runs="$y_runs $($yardstick)"
  done
  y_s=$(echo $y_runs | tr ' ' '\n' | median)
  echo "  $what: $y_s s (runs:$y_runs)"
  for b in $(seq 0 $((n - 1))); do
    s=$(echo ${times[$b]} | tr ' ' '\n' | median)
    echo "  $(label "$b")check: $s s (runs:${times[$b]}) ratio $(ratio "$s" "$y_s")"
  done
}

echo "== the database: 67 tables x $rows rows, TERMEK x $big, every catalogue index missing"
make_db 2099 "$rows"
grow_termek data2099 "$big"
ledg_pg_psql -d postgres -c "ALTER DATABASE data2099 ALLOW_CONNECTIONS false" >/dev/null

echo "== 2. Index ellenőrzés, every catalogue index missing, against psql's same CREATE INDEX"
# The statements that the check sends, for psql: from the server's log of a first run.
driver="${builds[$((n - 1))]}/tests/index_check/run_index_check.exe"
fresh data2015 data2099
ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
sleep 0.5
mark=$(stat -c %s "$log")
check 2015 >/dev/null
# In the server's folder: psql runs as the server's user.
creates="$LEDG_PG_DIR/creates.sql"
tail -c +"$((mark + 1))" "$log" | grep -oE 'CREATE INDEX "[^"]+" ON "[^"]+" \([^)]*\)' |
  sed 's/$/;/' >"$creates"
ledg_pg_psql -d postgres -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
fresh_2015() { fresh data2015 data2099; }
psql_creates() { fresh data2014 data2099; psql_seconds data2014 "$creates"; }
in_turns "psql, $(wc -l <"$creates") CREATE INDEX one after another" fresh_2015 psql_creates

echo "== 3. Index ellenőrzés, every index right: requests per table"
for b in $(seq 0 $((n - 1))); do
  driver="${builds[$b]}/tests/index_check/run_index_check.exe"
  out=$(check 2015 LEDG_COUNT_REQUESTS=1)
  requests=$(field requests "$out")
  echo "  $(label "$b")check: $(seconds "$out") s, $requests requests," \
       "$(awk "BEGIN { printf \"%.2f\", $requests / 67 }") per table"
done

echo "== 1. Teljes index ellenőrzés against pg_amcheck --jobs=2 --heapallindexed (in turns)"
nothing() { :; }
amcheck_2015() { amcheck_seconds data2015; }
indexes=$(ledg_pg_psql -d data2015 -At -c "SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am am ON am.oid = c.relam WHERE am.amname = 'btree' AND c.relnamespace = 'public'::regnamespace")
in_turns "pg_amcheck, $indexes B-tree indexes" nothing amcheck_2015 full

# A build before the keeping update was the headline prints the removing one as its ratio and the
# keeping one on a line of its own.
echo "== 4. the update's file work against CopyFileW + FlushFileBuffers + MoveFileExW"
for b in $(seq 0 $((n - 1))); do
  /usr/lib/wine/wine64 "${builds[$b]}/bench/bench_update_files.exe" "$turns" \
    "$(winepath_of "$work")" | tr -d '\r' |
    grep -E '^  (updater \(|CopyFileW|ratio updater|keeping the replaced)' |
    sed "s/^/  $(label "$b")/"
done

echo "== 5. /verify's check of the five files against SHA-256 over plain ReadFile"
for b in $(seq 0 $((n - 1))); do
  /usr/lib/wine/wine64 "${builds[$b]}/bench/bench_verify.exe" \
    "$(winepath_of "${builds[$b]}/src/javit.exe")" "$turns" "$(winepath_of "$work")" |
    tr -d '\r' | grep -E '^(verify_folder|plain|ratio)' | sed "s/^/  $(label "$b")/"
done

echo "== 6. start to main window against the least Win32 program that shows a window"
for b in $(seq 0 $((n - 1))); do
  /usr/lib/wine/wine64 "${builds[$b]}/bench/bench_startup.exe" \
    "$(winepath_of "${builds[$b]}/src/javit.exe")" 20 | tr -d '\r' |
    grep -E '^(updater,|minimal|ratio)' | sed "s/^/  $(label "$b")/"
done
