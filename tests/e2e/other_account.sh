#!/usr/bin/env bash
# Runs e2e_tests' OtherAccount cases as a second account of this machine, as on a shop PC where
# the administrator's account installed the program: makes the account (when missing), its own
# Wine prefix (Wine runs no prefix of another account), and three installations in which
# another account (this one) owns
#   files   the five program files (the program folder is the second account's),
#   one     uzem.chm alone,
#   folder  the program folder and its files.
#   other_account.sh <e2e_tests.exe>
# Needs the run's server and screen (scripts/run-env.sh); skips where no account can be made.
set -euo pipefail
tests=$1
user=ledgshop
skip() {
  echo "[  SKIPPED ] $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "making a second account needs root"
id -u "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" >/dev/null 2>&1 ||
  skip "this machine cannot make the account $user"

work=$(mktemp -d /tmp/ledg-other.XXXXXX)
home=$work/home
as_user() {
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" WINEPREFIX="$home/wine" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="${DISPLAY:-}" \
    ODBCSYSINI="$work/odbc" LEDG_PG_HOST="${LEDG_PG_HOST:-}" LEDG_PG_PORT="${LEDG_PG_PORT:-}" \
    LEDG_PG_USER="${LEDG_PG_USER:-}" LEDG_PG_PASSWORD="${LEDG_PG_PASSWORD:-}" \
    LEDG_PG_TEMPLATE="${LEDG_PG_TEMPLATE:-}" "$@"
}
cleanup() {
  as_user /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  as_user /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$home"
chown "$user" "$home"
# The ODBC drivers as the run registered them, where the account can read them.
mkdir "$work/odbc"
cp "${ODBCSYSINI:-/etc}/odbcinst.ini" "$work/odbc/" 2>/dev/null || : >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
# An installation of last year's program made by this account; mine: what the second account
# owns of it.
install_as_admin() {
  local root=$work/$1 prg=$work/$1/LEDGPRG/2026
  mkdir -p "$prg/temp" "$root/DATA" "$root/LOG"
  printf '[SYS]\r\nDataPath=%s\r\nSERVERNAME=%s\r\nSERVERPORT=%s\r\nDatabase=%s\r\n' \
    "$(winpath "$root/DATA")" "${LEDG_PG_HOST:-}" "${LEDG_PG_PORT:-}" "${LEDG_PG_TEMPLATE:-}" \
    >"$prg/sys.ini"
  local f
  for f in ini.txt ini_data.txt ledgprg.exe ledgprg.chm uzem.chm; do printf old >"$prg/$f"; done
  chmod -R go-w "$root"
  chown "$user" "$root" "$root/LEDGPRG" "$root/DATA" "$root/LOG" "$prg/temp"
  shift
  for f in "$@"; do chown "$user" "$prg/$f"; done
}
install_as_admin files .
install_as_admin one . ini.txt ini_data.txt ledgprg.exe ledgprg.chm
install_as_admin folder

# The prefix's own server and programs start here, with no output of the test attached.
as_user /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
as_user /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
as_user env LEDG_OTHER_ACCOUNT_DIR="$(winpath "$work")" /usr/lib/wine/wine64 "$tests" \
  --gtest_filter='OtherAccount.*'
