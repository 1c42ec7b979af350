# Sourced: ledg_sample_install makes a sample Ledgora+ installation in the Wine prefix's C:
# drive for the program of the year 2026: program folder with sys.ini (server from the
# LEDG_PG_* variables, database data2026), indit.ini naming a network share, the data folder
# with its LOG sibling, obsolete files, a temporary folder, and the registry value "Utvonal".
# Needs WINEPREFIX (scripts/wine-env.sh) and LEDG_PG_PORT (scripts/pg-env.sh).

ledg_sample_install() {
  local c="$WINEPREFIX/drive_c"
  rm -rf "$c/LEDGPRG" "$c/SHARE" "$c/LEDGDATA"
  mkdir -p "$c/LEDGPRG/2026/temp/keep" "$c/LEDGPRG/seged" "$c/SHARE/LEDGPRG" \
           "$c/LEDGDATA/DATA" "$c/LEDGDATA/LOG"
  printf '[SYS]\r\nDataPath=C:\\LEDGDATA\\DATA\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=%s\r\nDatabase=data2026\r\n' \
    "$LEDG_PG_PORT" >"$c/LEDGPRG/2026/sys.ini"
  printf '[SYS]\r\nUT_UJ=C:\\SHARE\\LEDGPRG\r\n' >"$c/LEDGPRG/indit.ini"
  echo "old program" >"$c/LEDGPRG/2026/ledgprg.exe"
  echo "old library" >"$c/LEDGPRG/2026/micraecoopenedplu.dll"
  local f
  for f in ejel_out.txt ejelent_jo.exe libeay32.dll zlib1.dll; do echo obsolete >"$c/LEDGPRG/seged/$f"; done
  for f in a.tmp b.tmp print.spl; do echo temp >"$c/LEDGPRG/2026/temp/$f"; done
  echo "stays" >"$c/LEDGPRG/2026/temp/keep/c.tmp"
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Ledgora+' /v Utvonal /t REG_SZ \
    /d 'C:\LEDGPRG\;régi beállítás' /f >/dev/null 2>&1
}

# The installation's database and the login the program uses when the registry names none:
# "Administrator" with the build's default password (decoded with the build's codec settings).
ledg_sample_database() {
  local root build_dir=$1 password
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  ledg_pg_createdb data2026
  password=$(python3 "$root/tools/credential_codec.py" --cache "$build_dir/CMakeCache.txt" default-password)
  # The run's server may know the login already (a test of the data module makes it too).
  ledg_pg_psql -d postgres \
    -c "DO \$\$BEGIN CREATE ROLE \"Administrator\"; EXCEPTION WHEN duplicate_object THEN NULL; END\$\$" \
    -c "ALTER ROLE \"Administrator\" LOGIN SUPERUSER PASSWORD '$password'"
}
