# Sourced by the index check benchmarks (index_check.sh, ratios.sh) after scripts/run-env.sh:
# sample databases, one run of the main window's check, pg_amcheck and psql yardsticks, medians.
# The caller sets $root, $driver (run_index_check.exe of the build measured) and $mem (a file).

make_db() {  # year rows: data<year> with the 67 catalogue tables, every catalogue index missing
  PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
    --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year "$1" --rows "$2" \
    --template "$LEDG_PG_TEMPLATE" --replace >/dev/null
}

grow_termek() {  # database rows: TERMEK copied into itself up to that many rows
  ledg_pg_psql -d "$1" -c "
DO \$\$
DECLARE cols text; vals text; have bigint;
BEGIN
  SELECT count(*) INTO have FROM termek;
  SELECT string_agg(quote_ident(attname), ',' ORDER BY attnum),
         string_agg('t.' || quote_ident(attname), ',' ORDER BY attnum)
    INTO cols, vals
    FROM pg_attribute
   WHERE attrelid = 'termek'::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'id';
  EXECUTE format('INSERT INTO termek (id, %s) SELECT t.id + k * %s, %s FROM termek t '
                 'CROSS JOIN generate_series(1, %s) k', cols, (SELECT max(id) FROM termek), vals,
                 $2 / have - 1);
END \$\$;" -c "VACUUM ANALYZE termek" >/dev/null
}

check() {  # year [full] [env...]: one run of the check; prints its time, processor time (a build
  # that prints it), peak memory and requests
  local year=$1 mode=""
  shift
  if [ "${1:-}" = full ]; then mode=full; shift; fi
  env "$@" /usr/bin/time -f %M -o "$mem" /usr/lib/wine/wine64 "$driver" "C:\\LEDGPRG\\$year" \
    data2026 $mode | tr -d '\r' | sed -n -e 's/^time: \(.*\) s$/\1/p' -e 's/^cpu: \(.*\) s$/cpu \1/p' \
    -e 's/^requests: /requests /p' \
    -e 's/^error report: /ERROR /p' | tr '\n' ' '
  echo "peak_kib $(cat "$mem")"
}
field() { echo "$2" | awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}'; }
seconds() { echo "$1" | awk '{print $1}'; }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
fresh() {  # database template: a new copy
  ledg_pg_psql -d postgres -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1 TEMPLATE $2" >/dev/null
}

amcheck_seconds() {  # database: one pg_amcheck run over the B-tree indexes of public, its time
  local start end
  start=$(date +%s.%N)
  ledg_pg_as_postgres "$LEDG_PG_BIN/pg_amcheck" -h "$LEDG_PG_DIR" -p "$LEDG_PG_PORT" -U postgres \
    --jobs=2 --heapallindexed --index='public.*' "$1"
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}

psql_seconds() {  # database file: psql sending the file's statements one after another, its time
  local start end
  start=$(date +%s.%N)
  ledg_pg_psql -d "$1" -f "$2" >/dev/null
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}
