# Sourced by the run scripts that use both a database server and Wine: one throw-away
# PostgreSQL server and one Wine prefix (see pg-env.sh and wine-env.sh), both stopped and
# removed when the script exits. The database server comes first: started after Wine's, it made
# the first Wine test of a run end only when the others had (seen every time, cause not found).
LEDG_RUN_ENV_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LEDG_RUN_ENV_DIR/pg-env.sh"
trap 'ledg_pg_stop' EXIT
source "$LEDG_RUN_ENV_DIR/wine-env.sh"
trap 'ledg_env_stop; ledg_pg_stop' EXIT
