# Sourced by the run scripts: one throw-away PostgreSQL 15 server for the whole run, listening
# on 127.0.0.1 on a free port, with a superuser login for the test programs.
#   LEDG_PG_BIN    server binaries (default /usr/lib/postgresql/15/bin)
#   LEDG_PG_START  0: only define the functions, start nothing (default 1)
# Exports LEDG_PG_HOST, LEDG_PG_PORT, LEDG_PG_USER, LEDG_PG_PASSWORD (read by the db tests and
# the demo under Wine) and LEDG_PG_TEMPLATE, a database with db/platform.sql installed from
# which test databases are copied. ledg_pg_createdb NAME makes such a database;
# call ledg_pg_stop when done.

LEDG_PG_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LEDG_PG_BIN=${LEDG_PG_BIN:-/usr/lib/postgresql/15/bin}
LEDG_PG_DIR=""

# Runs a server binary as the postgres user: the server refuses to run as root.
ledg_pg_as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

ledg_pg_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

ledg_pg_psql() {
  ledg_pg_as_postgres "$LEDG_PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$LEDG_PG_DIR" \
    -p "$LEDG_PG_PORT" -U postgres "$@"
}

ledg_pg_start() {
  LEDG_PG_DIR=$(mktemp -d /tmp/ledg-pg.XXXXXX)
  chmod 700 "$LEDG_PG_DIR"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$LEDG_PG_DIR"
  LEDG_PG_PORT=$(ledg_pg_free_port)
  LEDG_PG_PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  # Sockets in the server's own folder; logins over TCP need the password.
  ledg_pg_as_postgres "$LEDG_PG_BIN/initdb" -D "$LEDG_PG_DIR/data" -U postgres -E UTF8 \
    --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >"$LEDG_PG_DIR/initdb.log" 2>&1 \
    || { cat "$LEDG_PG_DIR/initdb.log" >&2; return 1; }
  ledg_pg_as_postgres "$LEDG_PG_BIN/pg_ctl" -D "$LEDG_PG_DIR/data" -l "$LEDG_PG_DIR/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $LEDG_PG_PORT -c unix_socket_directories=$LEDG_PG_DIR -c fsync=off" \
    start >/dev/null || { cat "$LEDG_PG_DIR/server.log" >&2; return 1; }
  LEDG_PG_USER=ledg_test
  ledg_pg_psql -d postgres -c "CREATE ROLE $LEDG_PG_USER LOGIN SUPERUSER PASSWORD '$LEDG_PG_PASSWORD'"
  LEDG_PG_TEMPLATE=ledg_platform
  ledg_pg_psql -d postgres -c "CREATE DATABASE $LEDG_PG_TEMPLATE"
  ledg_pg_psql -d "$LEDG_PG_TEMPLATE" -f - <"$LEDG_PG_ROOT/db/platform.sql" >/dev/null
  export LEDG_PG_HOST=127.0.0.1 LEDG_PG_PORT LEDG_PG_USER LEDG_PG_PASSWORD LEDG_PG_TEMPLATE LEDG_PG_DIR
  ledg_odbc_quiet
}

# The ODBC drivers as the system registers them, with their logs off: Debian's registration
# switches the driver's communication log on (CommLog=1, a psqlodbc_*.log per connection in the
# temporary folder), and the driver reads that setting before it sees the connection string.
# unixODBC reads the drivers from the folder that ODBCSYSINI names, the server's folder here, so
# the run leaves no logs behind.
ledg_odbc_quiet() {
  [ -f /etc/odbcinst.ini ] || return 0
  mkdir -p "$LEDG_PG_DIR/odbc"
  sed -E 's/^(CommLog|Debug)[[:space:]]*=.*/\1=0/' /etc/odbcinst.ini >"$LEDG_PG_DIR/odbc/odbcinst.ini"
  : >"$LEDG_PG_DIR/odbc/odbc.ini"
  export ODBCSYSINI=$LEDG_PG_DIR/odbc
}

# The server's settings as KEY=VALUE lines into a file (for a server that outlives the script
# that started it), and back.
ledg_pg_save() {
  (umask 077 && printf '%s\n' "LEDG_PG_HOST=$LEDG_PG_HOST" "LEDG_PG_PORT=$LEDG_PG_PORT" \
     "LEDG_PG_USER=$LEDG_PG_USER" "LEDG_PG_PASSWORD=$LEDG_PG_PASSWORD" \
     "LEDG_PG_TEMPLATE=$LEDG_PG_TEMPLATE" "LEDG_PG_DIR=$LEDG_PG_DIR" >"$1")
}
ledg_pg_load() {
  local key value
  while IFS='=' read -r key value; do
    case $key in LEDG_PG_*) export "$key=$value" ;; esac
  done <"$1"
  [ -d "$LEDG_PG_DIR/odbc" ] && export ODBCSYSINI=$LEDG_PG_DIR/odbc
  return 0
}

# A new database with the platform installed (copied from the template).
ledg_pg_createdb() {
  ledg_pg_psql -d postgres -c "CREATE DATABASE \"$1\" TEMPLATE $LEDG_PG_TEMPLATE"
}

ledg_pg_stop() {
  [ -n "$LEDG_PG_DIR" ] || return 0
  ledg_pg_as_postgres "$LEDG_PG_BIN/pg_ctl" -D "$LEDG_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$LEDG_PG_DIR"
  LEDG_PG_DIR=""
  unset ODBCSYSINI
  unset LEDG_PG_HOST LEDG_PG_PORT LEDG_PG_USER LEDG_PG_PASSWORD LEDG_PG_TEMPLATE
}

if [ "${LEDG_PG_START:-1}" = 1 ]; then ledg_pg_start; fi
