#!/usr/bin/env bash
# The main window's quick index check ("Index ellenőrzés") in the 32-bit program, through the
# 32-bit ODBC driver, on a small sample database of the run's server (scripts/wine32-env.sh):
# no catalogue index there at first, one index with a field too many and one the catalogue does
# not list; afterwards every catalogue index is there with its fields, the extra one untouched.
#   index_check.sh RUN_INDEX_CHECK_EXE   (the 32-bit tests/index_check/run_index_check.cpp)
set -euo pipefail
program=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
: "${LEDG_WINE32:?runs under scripts/wine32-env.sh}" "${LEDG_PG_PORT:?}"
# The functions only; the server is the run's (pg-env.sh forgets its folder when sourced).
server_dir=$LEDG_PG_DIR
LEDG_PG_START=0 source "$root/scripts/pg-env.sh"
LEDG_PG_DIR=$server_dir
db=data2017
trap 'ledg_pg_psql -d postgres -c "DROP DATABASE IF EXISTS $db" >/dev/null 2>&1 || true' EXIT

PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
  --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year 2017 --rows 30 \
  --template "$LEDG_PG_TEMPLATE" --replace >/dev/null
ledg_pg_psql -d "$db" -c 'CREATE INDEX "raktar.kod" ON raktar (kod, rkod)' \
  -c 'CREATE INDEX "partner.regi" ON partner (megjegyzes)'

indexes() {
  ledg_pg_psql -d "$db" -At -c "
    SELECT indexname || ' ' || regexp_replace(indexdef, '^.* USING btree ', '') FROM pg_indexes
    WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey' ORDER BY 1"
}
before=$(indexes)

status=0
output=$("$LEDG_WINE32" "$program" 'C:\LEDGPRG\2017' data2026 2>&1) || status=$?
after=$(indexes)
fail() {
  echo "FAILED: $1" >&2
  printf '%s\n' "== run_index_check (exit code $status)" "$output" "== indexes before" "$before" \
    "== indexes after" "$after" >&2
  exit 1
}
[ "$status" = 0 ] || fail "the check did not reach Kész!"
grep -q '^caption: Kész!' <<<"$output" || fail "the caption does not read Kész!"
count=$(grep -vc '^partner\.regi ' <<<"$after" || true)
[ "$count" = 150 ] || fail "$count catalogue indexes after the check, not 150"
grep -qx 'raktar.kod (kod)' <<<"$after" || fail "raktar.kod was not rebuilt on (kod)"
grep -qx 'partner.regi (megjegyzes)' <<<"$after" || fail "partner.regi was touched"
echo "150 catalogue indexes built or kept through the 32-bit driver"
printf '%s\n' "$output"
