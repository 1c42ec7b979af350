#!/usr/bin/env bash
# Set-up, build, and the updater's main job: a silent update of a sample installation in a
# fresh Wine prefix, with a PostgreSQL server for the installation's database. Prints what
# the update changed and the updater's exit code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
LEDG_ONLY_X64=1 LEDG_TARGET=javit bash "$root/scripts/build.sh"
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"

source "$root/scripts/wine-env.sh"
source "$root/scripts/pg-env.sh"
trap 'ledg_pg_stop; ledg_env_stop' EXIT
wine=/usr/lib/wine/wine64
c="$WINEPREFIX/drive_c"

# The installation's database, and the login the program uses when the registry names none:
# "Administrator" with the build's default password (decoded with the build's codec settings).
ledg_pg_createdb data2026
password=$(python3 "$root/tools/credential_codec.py" --cache "$build/CMakeCache.txt" default-password)
ledg_pg_psql -d postgres -c "CREATE ROLE \"Administrator\" LOGIN SUPERUSER PASSWORD '$password'"

# The sample installation: program folder of the year with its INI, the network share named
# by indit.ini, the data folder with its LOG sibling, obsolete files and a temporary folder.
mkdir -p "$c/LEDGPRG/2026/temp/keep" "$c/LEDGPRG/seged" "$c/SHARE/LEDGPRG" \
         "$c/LEDGDATA/DATA" "$c/LEDGDATA/LOG"
printf '[SYS]\r\nDataPath=C:\\LEDGDATA\\DATA\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=%s\r\nDatabase=data2026\r\n' \
  "$LEDG_PG_PORT" >"$c/LEDGPRG/2026/sys.ini"
printf '[SYS]\r\nUT_UJ=C:\\SHARE\\LEDGPRG\r\n' >"$c/LEDGPRG/indit.ini"
echo "old program" >"$c/LEDGPRG/2026/ledgprg.exe"
echo "old library" >"$c/LEDGPRG/2026/micraecoopenedplu.dll"
for f in ejel_out.txt ejelent_jo.exe libeay32.dll zlib1.dll; do echo obsolete >"$c/LEDGPRG/seged/$f"; done
for f in a.tmp b.tmp print.spl; do echo temp >"$c/LEDGPRG/2026/temp/$f"; done
echo "stays" >"$c/LEDGPRG/2026/temp/keep/c.tmp"
"$wine" reg add 'HKCU\Software\Ledgora+' /v Utvonal /t REG_SZ /d 'C:\LEDGPRG\;régi beállítás' /f >/dev/null 2>&1

snapshot() {
  (cd "$c" && find LEDGPRG SHARE LEDGDATA -type f -print0 | sort -z |
     xargs -0 -r sha256sum | while read -r hash file; do
       printf '%-36s %10s %s\n' "$file" "$(stat -c %s "$file")" "${hash:0:16}"
     done)
}
before=$(snapshot)
echo "== the updater: javit.exe /silent (program folder from the registry: C:\\LEDGPRG\\2026)"
set +e
(cd "$c" && timeout 600 "$wine" "$build/src/javit.exe" /silent)
code=$?
set -e
after=$(snapshot)
echo "== files written or changed (path, size, sha256 prefix)"
diff <(echo "$before") <(echo "$after") | sed -n 's/^> /  /p' || true
echo "== files removed"
comm -23 <(echo "$before" | awk '{print $1}') <(echo "$after" | awk '{print $1}') | sed 's/^/  /'
echo "== javit exit code: $code (0: update completed)"
exit "$code"
