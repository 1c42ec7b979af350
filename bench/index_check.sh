#!/usr/bin/env bash
# Benchmark of the index check: the main window's full run over the 67 catalogue tables of a
# sample database (tools/make_demo_db.py), as a user runs it, in one run of the script:
#   1. LEDG_BENCH_ROWS rows per table (default 10 000), every catalogue index missing, against
#      psql sending the same CREATE INDEX statements to a fresh copy in one process;
#   2. the same database again, every index right: time, and requests per table counted on the
#      wire by a relay in front of the session (a second run);
#   3. TERMEK with LEDG_BENCH_BIG rows (default 1 000 000), the other tables with 100, every index
#      right: the run's extra time against the same run with a 100-row TERMEK, compared with
#      SELECT count(*) of the big table, and the program's peak memory in both runs.
#   bench/index_check.sh BUILD_DIR     (e.g. build/x86_64; scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
driver="$build/tests/index_check/run_index_check.exe"
rows=${LEDG_BENCH_ROWS:-10000}
big=${LEDG_BENCH_BIG:-1000000}

source "$root/scripts/wine-env.sh"
source "$root/scripts/pg-env.sh"
trap 'ledg_pg_stop; ledg_env_stop' EXIT
chmod 755 "$LEDG_PG_DIR"
log="$LEDG_PG_DIR/server.log"
mem=$(mktemp /tmp/ledg-bench-mem.XXXXXX)

make_db() {  # year rows
  PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
    --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year "$1" --rows "$2" \
    --template "$LEDG_PG_TEMPLATE" --replace >/dev/null
}

check() {  # year [env...]: one run of the check; prints its time, peak memory and requests
  local year=$1
  shift
  env "$@" /usr/bin/time -f %M -o "$mem" /usr/lib/wine/wine64 "$driver" "C:\\LEDGPRG\\$year" \
    data2026 | tr -d '\r' | sed -n -e 's/^time: \(.*\) s$/\1/p' -e 's/^requests: /requests /p' \
    -e 's/^error report: /ERROR /p' | tr '\n' ' '
  echo "peak_kib $(cat "$mem")"
}
field() { echo "$2" | awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}'; }
seconds() { echo "$1" | awk '{print $1}'; }

echo "== $rows rows per table, every catalogue index missing"
make_db 2015 "$rows"
ledg_pg_psql -d postgres -c "CREATE DATABASE data2014 TEMPLATE data2015"
ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
sleep 0.5
mark=$(stat -c %s "$log")
missing=$(check 2015)
tail -c +"$((mark + 1))" "$log" | grep -oE 'CREATE INDEX "[^"]+" ON "[^"]+" \([^)]*\)' |
  sed 's/$/;/' >"$LEDG_PG_DIR/creates.sql"
ledg_pg_psql -d postgres -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
echo "  check: $(seconds "$missing") s ($(wc -l <"$LEDG_PG_DIR/creates.sql") CREATE INDEX)"
start=$(date +%s.%N)
ledg_pg_psql -d data2014 -f "$LEDG_PG_DIR/creates.sql" >/dev/null
end=$(date +%s.%N)
psql_s=$(awk "BEGIN { printf \"%.2f\", $end - $start }")
echo "  psql, the same statements in one process: $psql_s s" \
     "(ratio $(awk "BEGIN { printf \"%.2f\", $(seconds "$missing") / $psql_s }"))"

echo "== the same database again, every index right"
right=$(check 2015)
counted=$(check 2015 LEDG_COUNT_REQUESTS=1)
requests=$(field requests "$counted")
echo "  check: $(seconds "$right") s; requests: $requests" \
     "($(awk "BEGIN { printf \"%.2f\", $requests / 67 }") per table)"

echo "== TERMEK with $big rows, the other tables 100 rows, every index right"
make_db 2013 100
check 2013 >/dev/null  # creates the catalogue's indexes
small=$(check 2013)
ledg_pg_psql -d data2013 -c "
DO \$\$
DECLARE cols text; vals text;
BEGIN
  SELECT string_agg(quote_ident(attname), ',' ORDER BY attnum),
         string_agg('t.' || quote_ident(attname), ',' ORDER BY attnum)
    INTO cols, vals
    FROM pg_attribute
   WHERE attrelid = 'termek'::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'id';
  EXECUTE format('INSERT INTO termek (id, %s) SELECT t.id + k * 100, %s FROM termek t '
                 'CROSS JOIN generate_series(1, %s) k', cols, vals, $big / 100 - 1);
END \$\$;" -c "VACUUM ANALYZE termek"
check 2013 >/dev/null  # a warm cache for both
large=$(check 2013)
count_ms=$(for _ in 1 2 3; do
  ledg_pg_psql -d data2013 -c '\timing on' -c 'SELECT count(*) FROM termek' |
    sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p'
done | sort -n | head -1)
extra=$(awk "BEGIN { printf \"%.3f\", $(seconds "$large") - $(seconds "$small") }")
echo "  TERMEK 100 rows: check $(seconds "$small") s, peak $(( $(field peak_kib "$small") / 1024 )) MiB"
echo "  TERMEK $big rows: check $(seconds "$large") s, peak $(( $(field peak_kib "$large") / 1024 )) MiB"
echo "  extra time for the big table: $extra s; SELECT count(*) of it: $count_ms ms" \
     "(ratio $(awk "BEGIN { printf \"%.2f\", $extra * 1000 / $count_ms }"))"
echo "  peak memory grows by $(( ($(field peak_kib "$large") - $(field peak_kib "$small")) / 1024 )) MiB"
rm -f "$mem"
