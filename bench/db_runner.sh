#!/usr/bin/env bash
# The statement runner's benchmark (bench_db_runner.exe: requests per call, 1000 query_value
# calls, the field cache) and, beside it, the same 1000 statements through psql in one run
# over TCP, timed as a whole process and less an empty run of psql (start and login).
#   bash bench/db_runner.sh [runs]     (after a build; default 5 psql runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"
source "$root/scripts/run-env.sh"
statements=$(mktemp /tmp/ledg-bench-sql.XXXXXX)
empty=$(mktemp /tmp/ledg-bench-empty.XXXXXX)
trap 'rm -f "$statements" "$empty"; ledg_env_stop; ledg_pg_stop' EXIT
/usr/lib/wine/wine64 "$build/bench/bench_db_runner.exe" "Z:${statements//\//\\}"

psql_ms() {
  local start end
  start=$(date +%s%N)
  PGPASSWORD=$LEDG_PG_PASSWORD "$LEDG_PG_BIN/psql" -X -q -A -t -h "$LEDG_PG_HOST" \
    -p "$LEDG_PG_PORT" -U "$LEDG_PG_USER" -d "$LEDG_PG_TEMPLATE" -v ON_ERROR_STOP=1 \
    -f "$1" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
full=$(for _ in $(seq "$runs"); do psql_ms "$statements"; done | median)
base=$(for _ in $(seq "$runs"); do psql_ms "$empty"; done | median)
echo "psql -f with the same $(wc -l <"$statements") statements: median $((full / 1000)).$(((full % 1000) / 100)) ms" \
     "(empty run $((base / 1000)).$(((base % 1000) / 100)) ms; statements alone $(((full - base) / 1000)).$((((full - base) % 1000) / 100)) ms; $runs runs)"
