#!/usr/bin/env bash
# The index check tests' own PostgreSQL server: they switch statement logging on and stop the
# server to damage an index file, which the run's shared server must not see. CTest starts it
# before the first case and stops it after the last (fixture index_check_server):
#   server.sh start STATE_FILE   starts the server, builds the databases below and writes the
#                                server's settings (KEY=VALUE lines) into STATE_FILE, which the
#                                test program reads (LEDG_INDEX_CHECK_SERVER names it)
#   server.sh stop STATE_FILE    stops the server and removes its folder and STATE_FILE
# The databases: a pristine sample database data1999 built by tools/make_demo_db.py, copied by
# each test, and ledgd_2015 and ledgl_2015 (and ledgf_2015, a copy of ledgl_2015), copies in
# which the file of one RAKTAR index (the primary key, its first index; kod, a later one) was
# replaced by the file of the same index built on an empty copy of the table (what a crash in
# the middle of a write leaves); ledgm_2015 with damage in the middle of an index; and ledgx_<kind>,
# one kind of damage each, as a crash, a torn write or a bad disk leaves it (the damage that
# PostgreSQL's own tests of amcheck make), to GYOSSZ (its catalogue indexes there) or to the TOAST
# table of MEGJEGYZ's long values: index_file (the file of its index kod removed), metapage
# (that index's first page overwritten), first_leaf (its first leaf page zeroed), key_order (two
# keys of a leaf swapped), lost_writes (its file that of the index on an empty copy), heap_page
# (the table's first page overwritten: line pointers that point nowhere), heap_file (the table's
# file removed), toast_file (the TOAST file removed). Each has pageinspect, with which the tests
# read the heap's rows without the server's plans (which open every index of the table).
set -euo pipefail
trap 'echo "server.sh: line $LINENO failed (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
command=$1
state=$2

if [ "$command" = stop ]; then
  [ -f "$state" ] || exit 0
  LEDG_PG_START=0 source "$root/scripts/pg-env.sh"
  ledg_pg_load "$state"
  ledg_pg_stop
  rm -f "$state"
  exit 0
fi

rm -f "$state"
source "$root/scripts/pg-env.sh"
# A start that fails half-way leaves nothing running.
started=0
trap '[ "$started" = 1 ] || ledg_pg_stop' EXIT

ledg_pg_psql -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
PGPASSWORD=$LEDG_PG_PASSWORD python3 "$root/tools/make_demo_db.py" --host "$LEDG_PG_HOST" \
  --port "$LEDG_PG_PORT" --user "$LEDG_PG_USER" --year 1999 --rows 300 \
  --template "$LEDG_PG_TEMPLATE" --replace >/dev/null

ledg_pg_psql -d postgres -c "CREATE DATABASE ledgd_2015 TEMPLATE data1999"
ledg_pg_psql -d ledgd_2015 -c "CREATE TABLE raktar_empty (LIKE raktar INCLUDING ALL)"
# ledgl_2015: the same damage to a later index of RAKTAR (its catalogue index kod), the primary
# key intact.
ledg_pg_psql -d postgres -c "CREATE DATABASE ledgl_2015 TEMPLATE data1999"
ledg_pg_psql -d ledgl_2015 -c 'CREATE INDEX "raktar.kod" ON raktar (kod)' \
  -c "CREATE TABLE raktar_empty (LIKE raktar INCLUDING ALL)"
# ledgm_2015: damage in the middle of an index, as a torn page or a changed collation leaves
# it: MN with 120 000 rows more and its catalogue index kod (several hundred pages; with the
# primary key more than the full check reads in one statement), two keys of a leaf page in the
# middle of the index swapped. The first rows reached through it are right.
ledg_pg_psql -d postgres -c "CREATE DATABASE ledgm_2015 TEMPLATE data1999"
ledg_pg_psql -d ledgm_2015 \
  -c "INSERT INTO mn (id, kod) SELECT i, lpad(i::text, 8, '0') FROM generate_series(1000, 120999) i" \
  -c 'CREATE INDEX "mn.kod" ON mn (kod)'
middle_file=$(ledg_pg_psql -d ledgm_2015 -At -c "SELECT pg_relation_filepath('\"mn.kod\"')")
# The ledgx_ databases, in each GYOSSZ's catalogue indexes; the file of the relation damaged.
damage_kinds="index_file metapage first_leaf key_order lost_writes heap_page heap_file toast_file"
declare -A damaged_file
for kind in $damage_kinds; do
  db=ledgx_$kind
  ledg_pg_psql -d postgres -c "CREATE DATABASE $db TEMPLATE data1999"
  ledg_pg_psql -d $db -c "CREATE EXTENSION pageinspect" -c 'CREATE INDEX "gyossz.kod" ON gyossz (kod)' \
    -c 'CREATE INDEX "gyossz.r_k_gy_sz" ON gyossz (rkod, kod, gyszam, szav)'
  relation='"gyossz.kod"'
  case $kind in
    heap_*) relation=gyossz ;;
    lost_writes)
      ledg_pg_psql -d $db -c "CREATE TABLE gyossz_empty (LIKE gyossz INCLUDING ALL)"
      damaged_file[empty]=$(ledg_pg_psql -d $db -At -c "SELECT pg_relation_filepath(i.indexrelid) FROM pg_index i WHERE i.indrelid = 'gyossz_empty'::regclass AND i.indnatts = 1 AND NOT i.indisprimary") ;;
    toast_file)
      # Long values that do not compress, stored out of line.
      ledg_pg_psql -d $db -c "ALTER TABLE megjegyz ADD COLUMN szoveg text" \
        -c "UPDATE megjegyz SET szoveg = (SELECT string_agg(md5(g::text || '.' || megjegyz.id), '') FROM generate_series(1, 100) g) WHERE id % 50 = 0" \
        -c "VACUUM megjegyz"
      relation=$(ledg_pg_psql -d $db -At -c "SELECT reltoastrelid::regclass FROM pg_class WHERE oid = 'megjegyz'::regclass") ;;
  esac
  damaged_file[$kind]=$(ledg_pg_psql -d $db -At -c "SELECT pg_relation_filepath('$relation')")
done
# The index file of a table and of its empty copy: "file of the full table" "file of the copy".
index_files() {  # database, condition on pg_index i
  ledg_pg_psql -d "$1" -At -c "SELECT pg_relation_filepath(i.indexrelid) FROM pg_index i WHERE $2 AND i.indrelid IN ('raktar'::regclass, 'raktar_empty'::regclass) ORDER BY i.indrelid = 'raktar'::regclass DESC"
}
# The primary key index is the table's first index.
damaged_first=$(index_files ledgd_2015 "i.indisprimary")
damaged_later=$(index_files ledgl_2015 "NOT i.indisprimary")
ledg_pg_psql -d postgres -c "CHECKPOINT"
ledg_pg_as_postgres "$LEDG_PG_BIN/pg_ctl" -D "$LEDG_PG_DIR/data" -m fast -w stop >/dev/null
for pair in "$damaged_first" "$damaged_later"; do
  full_file=$(echo "$pair" | sed -n 1p)
  empty_file=$(echo "$pair" | sed -n 2p)
  cp "$LEDG_PG_DIR/data/$empty_file" "$LEDG_PG_DIR/data/$full_file"
  chown postgres:postgres "$LEDG_PG_DIR/data/$full_file" 2>/dev/null || true
done
# The first leaf page from the middle of the file on: its line pointers 2 and 3 (the first two
# keys after the high key) trade places, so the keys are out of order there.
python3 - "$LEDG_PG_DIR/data/$middle_file" <<'PY'
import struct, sys
path = sys.argv[1]
with open(path, "r+b") as f:
    data = bytearray(f.read())
    pages = len(data) // 8192
    for block in range(pages // 2, pages):
        page = data[block * 8192:(block + 1) * 8192]
        special = struct.unpack_from("<H", page, 16)[0]
        flags = struct.unpack_from("<H", page, special + 12)[0]
        lower = struct.unpack_from("<H", page, 12)[0]
        if flags & 1 and (lower - 24) // 4 >= 4:  # a leaf with a high key and three keys
            first, second = 24 + 4, 24 + 8
            page[first:first + 4], page[second:second + 4] = page[second:second + 4], page[first:first + 4]
            data[block * 8192:(block + 1) * 8192] = page
            break
    else:
        sys.exit("no leaf page found in " + path)
    f.seek(0)
    f.write(data)
PY
# The ledgx_ damage, each kind to its own file.
for kind in $damage_kinds; do
  file=$LEDG_PG_DIR/data/${damaged_file[$kind]}
  case $kind in
    index_file|heap_file|toast_file) rm "$file" ;;
    lost_writes) cp "$LEDG_PG_DIR/data/${damaged_file[empty]}" "$file" ;;
    *) python3 - "$kind" "$file" <<'PY' ;;
import struct, sys
kind, path = sys.argv[1], sys.argv[2]
PAGE = 8192
with open(path, "r+b") as f:
    data = bytearray(f.read())
    if kind in ("metapage", "heap_page"):
        # As amcheck's tests damage a first page: from its offset 32 on, 28 bytes of line
        # pointers (a heap's) or of the metapage's fields (an index's).
        data[32:60] = struct.pack("<7L", 0xAAA15550, 0xAAA0D550, 0x00010000, 0x00008000,
                                  0x0000800F, 0x001E8000, 0xFFFFFFFF)
    else:
        for block in range(1, len(data) // PAGE):
            page = data[block * PAGE:(block + 1) * PAGE]
            special = struct.unpack_from("<H", page, 16)[0]
            prev, _, _, flags = struct.unpack_from("<IIIH", page, special)
            lower = struct.unpack_from("<H", page, 12)[0]
            # A leaf (flag 1) that is neither deleted (4) nor half dead (16).
            if not flags & 1 or flags & (4 | 16):
                continue
            if kind == "first_leaf" and prev == 0:
                data[block * PAGE:(block + 1) * PAGE] = bytes(PAGE)
                break
            if kind == "key_order" and (lower - 24) // 4 >= 4:
                # Line pointers 2 and 3 trade places.
                data[block * PAGE + 28:block * PAGE + 36] = page[32:36] + page[28:32]
                break
        else:
            sys.exit("no leaf page for " + kind + " in " + path)
    f.seek(0)
    f.write(data)
PY
  esac
done
ledg_pg_as_postgres "$LEDG_PG_BIN/pg_ctl" -D "$LEDG_PG_DIR/data" -l "$LEDG_PG_DIR/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $LEDG_PG_PORT -c unix_socket_directories=$LEDG_PG_DIR -c fsync=off" \
  start >/dev/null
chmod 755 "$LEDG_PG_DIR"
chmod 644 "$LEDG_PG_DIR/server.log"
# ledgf_2015: the damage of ledgl_2015 for the full check alone (the quick check's cases repair
# ledgl_2015 itself).
ledg_pg_psql -d postgres -c "CREATE DATABASE ledgf_2015 TEMPLATE ledgl_2015"

ledg_pg_save "$state"
started=1
