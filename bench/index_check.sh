#!/usr/bin/env bash
# Benchmark of the index check: the main window's full run over the 67 catalogue tables of a
# sample database (tools/make_demo_db.py, LEDG_BENCH_ROWS rows per table, default 10 000),
# first with every catalogue index missing, then with every index already right; against psql
# sending the same CREATE INDEX statements to a fresh copy. Statements and round trips are
# counted from the server's statement log (one logged statement is one request to the server).
#   bench/index_check.sh BUILD_DIR     (e.g. build/x86_64; scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
driver="$build/tests/index_check/run_index_check.exe"
rows=${LEDG_BENCH_ROWS:-10000}

source "$root/scripts/wine-env.sh"
source "$root/scripts/pg-env.sh"
trap 'ledg_pg_stop; ledg_env_stop' EXIT
chmod 755 "$LEDG_PG_DIR"
log="$LEDG_PG_DIR/server.log"

PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
  --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year 2015 --rows "$rows" \
  --template "$LEDG_PG_TEMPLATE" --replace
ledg_pg_psql -d postgres -c "CREATE DATABASE data2014 TEMPLATE data2015"
ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
sleep 0.5

statements_since() {  # log offset -> the statements logged after it
  tail -c +"$(($1 + 1))" "$log" | grep -E 'LOG:  (statement|execute [^:]*):' |
    sed -E 's/^.*LOG:  (statement|execute [^:]*): //'
}

run() {  # label
  local mark
  mark=$(stat -c %s "$log")
  "/usr/lib/wine/wine64" "$driver" 'C:\LEDGPRG\2015' data2026 | sed -n 's/^time: /  time: /p'
  local all creates
  all=$(statements_since "$mark" | wc -l)
  creates=$(statements_since "$mark" | grep -c '^CREATE INDEX' || true)
  echo "  statements: $all ($(awk "BEGIN { printf \"%.1f\", $all / 67 }") per table), CREATE INDEX: $creates"
  [ "$1" = missing ] && statements_since "$mark" | grep '^CREATE INDEX' | sed 's/$/;/' >"$LEDG_PG_DIR/creates.sql"
  return 0
}

echo "== $rows rows per table, every catalogue index missing"
run missing
echo "== the same database again, every index right"
run present
echo "== psql sending the same CREATE INDEX statements to a fresh copy"
start=$(date +%s.%N)
ledg_pg_psql -d data2014 -f "$LEDG_PG_DIR/creates.sql" >/dev/null
end=$(date +%s.%N)
echo "  time: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s ($(wc -l <"$LEDG_PG_DIR/creates.sql") statements)"
