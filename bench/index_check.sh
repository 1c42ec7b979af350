#!/usr/bin/env bash
# Benchmark of the index check: the main window's full run over the 67 catalogue tables of a
# sample database (tools/make_demo_db.py), as a user runs it, in one run of the script (each
# timing the median of LEDG_BENCH_RUNS runs, default 3):
#   1. LEDG_BENCH_ROWS rows per table (default 10 000), every catalogue index missing, against
#      psql sending the same CREATE INDEX statements to a fresh copy in one process;
#   2. the same database again, every index right: time, and requests per table counted on the
#      wire by a relay in front of the session (a second run);
#   3. the full check ("Teljes index ellenőrzés") on the same database against pg_amcheck
#      --jobs=2 --heapallindexed --index='public.*' (the same indexes, no table checks), in turns;
#   4. TERMEK with LEDG_BENCH_BIG rows (default 1 000 000), the other tables with 100, every index
#      right: the run's extra time against the same run with a 100-row TERMEK, compared with
#      SELECT count(*) of the big table, and the program's peak memory in both runs; the full
#      check against pg_amcheck on that database (in turns), and its peak memory on both.
#   bench/index_check.sh BUILD_DIR     (e.g. build/x86_64; scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
driver="$build/tests/index_check/run_index_check.exe"
rows=${LEDG_BENCH_ROWS:-10000}
big=${LEDG_BENCH_BIG:-1000000}
runs=${LEDG_BENCH_RUNS:-3}

source "$root/scripts/run-env.sh"
chmod 755 "$LEDG_PG_DIR"
log="$LEDG_PG_DIR/server.log"
mem=$(mktemp /tmp/ledg-bench-mem.XXXXXX)

source "$root/bench/index_check_lib.sh"

# The full check on data$year and pg_amcheck on the same database in turns, $runs times: the
# medians in $f_s and $a_s, the runs in $f_runs and $a_runs, the last check's peak memory (KiB)
# in $f_peak.
full_against_amcheck() {  # year [env...]
  local year=$1 out
  shift
  f_runs="" a_runs=""
  for _ in $(seq "$runs"); do
    out=$(check "$year" full "$@")
    f_runs="$f_runs $(seconds "$out")"
    f_peak=$(field peak_kib "$out")
    a_runs="$a_runs $(amcheck_seconds "data$year")"
  done
  f_s=$(echo $f_runs | tr ' ' '\n' | median)
  a_s=$(echo $a_runs | tr ' ' '\n' | median)
}

echo "== $rows rows per table, every catalogue index missing ($runs runs, medians)"
make_db 2099 "$rows"
ledg_pg_psql -d postgres -c "ALTER DATABASE data2099 ALLOW_CONNECTIONS false" >/dev/null
fresh data2015 data2099
ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
sleep 0.5
mark=$(stat -c %s "$log")
missing=$(seconds "$(check 2015)")
tail -c +"$((mark + 1))" "$log" | grep -oE 'CREATE INDEX "[^"]+" ON "[^"]+" \([^)]*\)' |
  sed 's/$/;/' >"$LEDG_PG_DIR/creates.sql"
ledg_pg_psql -d postgres -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
for _ in $(seq 2 "$runs"); do
  fresh data2015 data2099
  missing="$missing $(seconds "$(check 2015)")"
done
psql_runs=""
for _ in $(seq "$runs"); do
  fresh data2014 data2099
  start=$(date +%s.%N)
  ledg_pg_psql -d data2014 -f "$LEDG_PG_DIR/creates.sql" >/dev/null
  end=$(date +%s.%N)
  psql_runs="$psql_runs $(awk "BEGIN { printf \"%.2f\", $end - $start }")"
done
missing_s=$(echo $missing | tr ' ' '\n' | median)
psql_s=$(echo $psql_runs | tr ' ' '\n' | median)
echo "  check: $missing_s s (runs:$(printf ' %s' $missing); $(wc -l <"$LEDG_PG_DIR/creates.sql") CREATE INDEX)"
echo "  psql, the same statements in one process: $psql_s s (runs:$psql_runs)" \
     "ratio $(awk "BEGIN { printf \"%.2f\", $missing_s / $psql_s }")"

echo "== the same database again, every index right"
right=""
for _ in $(seq "$runs"); do right="$right $(seconds "$(check 2015)")"; done
counted=$(check 2015 LEDG_COUNT_REQUESTS=1)
requests=$(field requests "$counted")
echo "  check: $(echo $right | tr ' ' '\n' | median) s (runs:$right); requests: $requests" \
     "($(awk "BEGIN { printf \"%.2f\", $requests / 67 }") per table)"

echo "== the full check on the same database, against pg_amcheck --jobs=2 --heapallindexed (in turns)"
ulog="$LEDG_PG_DIR/update.log"
rm -f "$ulog"
full_against_amcheck 2015 LEDG_UPDATE_LOG="Z:$(echo "$ulog" | tr / '\\')"
full_s=$f_s full_runs=$f_runs full_peak=$f_peak amcheck_s=$a_s amcheck_runs=$a_runs
amcheck_indexes=$(ledg_pg_psql -d data2015 -At -c "SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am am ON am.oid = c.relam WHERE am.amname = 'btree' AND c.relnamespace = 'public'::regnamespace")
echo "  full check: $full_s s (runs:$full_runs), peak $((full_peak / 1024)) MiB;" \
     "$(tr -d '\r' <"$ulog" | sed -n 's/.*Teljes index ellenőrzés kész, [^:]*: //p' | tail -1)"
echo "  pg_amcheck, $amcheck_indexes B-tree indexes: $amcheck_s s (runs:$amcheck_runs)" \
     "ratio $(awk "BEGIN { printf \"%.2f\", $full_s / $amcheck_s }")"

# Runs the check on data2013 $runs times: the median time in $t_s, the last run's peak memory
# (KiB) in $t_peak, and the server's own time for the requests on TERMEK (ms, summed over the
# statements of the last run) in $t_termek_ms.
timed_2013() {
  local times="" out mark
  for i in $(seq "$runs"); do
    [ "$i" = "$runs" ] && mark=$(stat -c %s "$log")
    out=$(check 2013)
    times="$times $(seconds "$out")"
  done
  t_s=$(echo $times | tr ' ' '\n' | median)
  t_runs=$times
  t_peak=$(field peak_kib "$out")
  t_termek_ms=$(tail -c +"$((mark + 1))" "$log" | grep -F '"termek"' |
    sed -n 's/.*duration: \([0-9.]*\) ms.*/\1/p' | awk '{s += $1} END {printf "%.1f", s}')
}

echo "== TERMEK with $big rows, the other tables 100 rows, every index right"
make_db 2013 100
check 2013 >/dev/null  # creates the catalogue's indexes
ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_min_duration_statement = 0" \
  -c "SELECT pg_reload_conf()" >/dev/null
timed_2013
small_s=$t_s small_runs=$t_runs small_peak=$t_peak small_termek=$t_termek_ms
grow_termek data2013 "$big"
check 2013 >/dev/null  # a warm cache for both
timed_2013
large_s=$t_s large_runs=$t_runs large_peak=$t_peak large_termek=$t_termek_ms
# The full check where one table holds most of the data, against pg_amcheck on the same indexes.
full_against_amcheck 2013
big_full_s=$f_s big_full_runs=$f_runs big_full_peak=$f_peak big_amcheck_s=$a_s big_amcheck_runs=$a_runs
count_ms=$(for _ in $(seq "$runs"); do
  ledg_pg_psql -d data2013 -c '\timing on' -c 'SELECT count(*) FROM termek' |
    sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p'
done | median)
extra=$(awk "BEGIN { printf \"%.3f\", $large_s - $small_s }")
echo "  TERMEK 100 rows: check $small_s s (runs:$small_runs), peak $((small_peak / 1024)) MiB," \
     "server time on TERMEK $small_termek ms"
echo "  TERMEK $big rows: check $large_s s (runs:$large_runs), peak $((large_peak / 1024)) MiB," \
     "server time on TERMEK $large_termek ms"
echo "  SELECT count(*) of the big table: $count_ms ms"
echo "  extra time for the big table: $extra s of the whole run" \
     "(ratio $(awk "BEGIN { printf \"%.2f\", $extra * 1000 / $count_ms }")); on the server" \
     "$(awk "BEGIN { printf \"%.1f\", $large_termek - $small_termek }") ms" \
     "(ratio $(awk "BEGIN { printf \"%.2f\", ($large_termek - $small_termek) / $count_ms }"))"
echo "  the full check: $big_full_s s (runs:$big_full_runs); pg_amcheck: $big_amcheck_s s" \
     "(runs:$big_amcheck_runs) ratio $(awk "BEGIN { printf \"%.2f\", $big_full_s / $big_amcheck_s }")"
echo "  peak memory grows by $(((large_peak - small_peak) / 1024)) MiB; the full check's peak" \
     "$((big_full_peak / 1024)) MiB (10 000-row tables: $((full_peak / 1024)) MiB)"
rm -f "$mem"
