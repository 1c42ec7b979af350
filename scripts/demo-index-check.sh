#!/usr/bin/env bash
# The index check of the menu entry "Index ellenőrzés" on a sample database: data2015 made by
# tools/make_demo_db.py, with some catalogue indexes right, some with wrong fields, some missing
# and one that the catalogue does not list. Prints the indexes of those tables before and after
# the main window's check (tests/index_check/run_index_check.exe, the program folder
# C:\LEDGPRG\2015 and the installation's database name data2026).
#   LEDG_DEMO_ROWS  rows per table (default 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
LEDG_ONLY_X64=1 bash "$root/scripts/build.sh"
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"

source "$root/scripts/run-env.sh"

PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
  --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year 2015 --rows "${LEDG_DEMO_ROWS:-1000}" \
  --template "$LEDG_PG_TEMPLATE" --replace

# The server names a table's index "<table>.<index>".
ledg_pg_psql -d data2015 <<'SQL'
CREATE INDEX "raktar.kod" ON raktar (kod, rkod);             -- an extra field: rebuilt
CREATE INDEX "sztorno.szsorsz" ON sztorno (tipus, szsorsz);  -- another order: rebuilt
CREATE INDEX "sztorno.sztsorsz" ON sztorno (sztsorsz, tipus); -- right: kept
CREATE INDEX "kiegyen.megj_datum" ON kiegyen (megj, datum);  -- right: kept
CREATE INDEX "afa.kod" ON afa (kod);                         -- right: kept
CREATE INDEX "partner.regi" ON partner (megjegyzes);         -- not in the catalogue: left alone
SQL

show_indexes() {
  ledg_pg_psql -d data2015 -P pager=off -c "
    SELECT tablename AS table, indexname AS index,
           regexp_replace(indexdef, '^.* USING btree ', '') AS fields
    FROM pg_indexes
    WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey'
      AND tablename IN ('raktar', 'sztorno', 'kiegyen', 'afa', 'partner')
    ORDER BY 1, 2" \
    -c "SELECT count(*) AS \"catalogue indexes in data2015\" FROM pg_indexes
        WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey' AND indexname <> 'partner.regi'"
}

echo "== indexes before the check"
show_indexes
echo "== the index check: run_index_check.exe C:\\LEDGPRG\\2015 data2026"
set +e
"/usr/lib/wine/wine64" "$build/tests/index_check/run_index_check.exe" 'C:\LEDGPRG\2015' data2026
code=$?
set -e
echo "== indexes after the check"
show_indexes
echo "== exit code: $code (0: the caption reads Kész!)"
exit "$code"
