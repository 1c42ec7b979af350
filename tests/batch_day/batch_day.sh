#!/usr/bin/env bash
# The day of an administrator of many shops, as the README tells it: SHOPS shops (default 50)
# in one Wine prefix, each its own installation, and a day.bat, written as an administrator
# writes one, run by Wine's cmd: it verifies every shop, updates those that need it, verifies
# them all again, restores two, and then meets a typo and an unknown switch. The shops are of
# every kind a roll-out meets (the first nine one of each, the rest mostly the usual ones):
#   P  at the previous version (an older program installed it: no record)
#   C  at this version, as the update leaves it
#   D  damaged after the update (a byte changed, a file cut short, a file deleted)
#   W  at the previous version on the network share that indit.ini names
#   R  at the previous version with a program file read-only
#   H  at the previous version with a help file that a viewer holds for the whole day
#   U  at the previous version with Ledgora+ running from the folder
#   N  at the previous version whose database server does not answer
#   S  at the previous version whose indit.ini names a share that is not there
# Every exit code, as %ERRORLEVEL% saw it, is checked against the shop's kind, and so is the
# last line of every shop's log; the table of kinds and codes and the time of day.bat are
# printed.
#   batch_day.sh JAVIT STAND_IN [SHOPS]
# Needs a Wine prefix, a screen and a PostgreSQL server (scripts/run-env.sh: the test run's, or
# bench/batch_day.sh's own). The shops are made under the prefix's C: drive (in a folder of
# their own, or LEDG_DAY_DIR; empty: C:\ itself) and removed at the end.
set -euo pipefail
javit=$1 stand_in=$2 count=${3:-50}
[ "$count" -ge 9 ] || { echo "batch_day: at least 9 shops, one of each kind" >&2; exit 2; }
: "${WINEPREFIX:?}" "${DISPLAY:?}" "${LEDG_PG_PORT:?}" "${LEDG_PG_DIR:?}"
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=/usr/lib/wine/wine64
server_dir=${LEDG_PG_DIR:?}
LEDG_PG_START=0 source "$root/scripts/pg-env.sh"
LEDG_PG_DIR=$server_dir
build=$(cd "$(dirname "$javit")/.." && pwd)

day_dir=${LEDG_DAY_DIR-ledg-day-$$}
host=$WINEPREFIX/drive_c${day_dir:+/$day_dir}
win=C:${day_dir:+\\$day_dir}
shops=$host/SHOPS logs=$host/LOGS
shops_win=$win\\SHOPS logs_win=$win\\LOGS
database=batchday2026
stands=()
cleanup() {
  touch "$host/stop" 2>/dev/null || true
  local p
  for p in "${stands[@]}"; do wait "$p" 2>/dev/null || true; done
  chmod -R u+w "$shops" 2>/dev/null || true
  rm -rf "$shops" "$logs" "$host/javit" "$host/day.bat" "$host/stop" "$host"/ready-*
  [ -n "$day_dir" ] && rm -rf "$host"
  ledg_pg_psql -d postgres -c "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1 || true
}
trap cleanup EXIT
rm -rf "$shops" "$logs" "$host/stop"
mkdir -p "$shops" "$logs" "$host/javit"
cp "$javit" "$host/javit/javit.exe"
cp "$stand_in" "$host/javit/stand_in.exe"

# The shops' database, and the login the program takes when the registry names none.
ledg_pg_psql -d postgres -c "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1
ledg_pg_createdb "$database"
password=$(python3 "$root/tools/credential_codec.py" --cache "$build/CMakeCache.txt" default-password)
ledg_pg_psql -d postgres \
  -c "DO \$\$BEGIN CREATE ROLE \"Administrator\"; EXCEPTION WHEN duplicate_object THEN NULL; END\$\$" \
  -c "ALTER ROLE \"Administrator\" LOGIN SUPERUSER PASSWORD '$password'"

kind_of() {
  local i=$1 first=PCDWRHUNS extra=PPPPPPPPCCCCDDWWRHUNS
  if [ "$i" -le 9 ]; then echo "${first:i-1:1}"; else echo "${extra:(i-10)%21:1}"; fi
}

# An installation of last year's program, as an older program left it.
make_shop() {
  local name=$1 port=${2:-$LEDG_PG_PORT} prg=$shops/$1/LEDGPRG/2026 f
  mkdir -p "$prg/temp" "$shops/$name/DATA" "$shops/$name/LOG"
  printf '[SYS]\r\nDataPath=%s\\%s\\DATA\r\nSERVERNAME=127.0.0.1\r\nSERVERPORT=%s\r\nDatabase=%s\r\n' \
    "$shops_win" "$name" "$port" "$database" >"$prg/sys.ini"
  for f in ini.txt ini_data.txt ledgprg.exe ledgprg.chm uzem.chm; do printf 'old %s\r\n' "$f" >"$prg/$f"; done
  echo temp >"$prg/temp/a.tmp"
}

# Started beside the shops, until the day is over; returns once it runs (and holds its file).
start_stand_in() {
  local name=$1
  shift
  "$wine" "$@" "$win\\ready-$name" "$win\\stop" "${holds[@]}" &
  stands+=($!)
  for _ in $(seq 600); do
    [ -f "$host/ready-$name" ] && return 0
    kill -0 "${stands[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  echo "batch_day: the stand-in of $name did not start" >&2
  exit 1
}

# This version as the update leaves it, with its kept version and records: one shop updated
# once, copied.
make_shop T
"$wine" "$host/javit/javit.exe" "$shops_win\\T\\LEDGPRG\\2026" /verysilent "/log=$logs_win\\T.log" ||
  { echo "batch_day: the first update failed:" >&2; cat "$logs/T.log" >&2; exit 1; }

declare -A kind
damages=0
: >"$shops/shops.txt"
: >"$shops/restore.txt"
for i in $(seq "$count"); do
  name=$(printf 'S%02d' "$i")
  k=$(kind_of "$i")
  kind[$name]=$k
  prg=$shops/$name/LEDGPRG/2026
  if [ "$k" = C ] || [ "$k" = D ]; then
    mkdir -p "$shops/$name"
    cp -a "$shops/T/." "$shops/$name/"
    sed -i "s/\\\\T\\\\DATA/\\\\$name\\\\DATA/" "$prg/sys.ini"
  elif [ "$k" = N ]; then
    make_shop "$name" 1
  else
    make_shop "$name"
  fi
  holds=()
  case $k in
    D)
      case $((damages++ % 3)) in
        0) printf 'x' | dd of="$prg/uzem.chm" bs=1 seek=1000 conv=notrunc status=none ;;
        1) truncate -s 100000 "$prg/ledgprg.chm" ;;
        2) rm "$prg/ini.txt" ;;
      esac
      ;;
    W)
      mkdir -p "$shops/$name/SHARE/LEDGPRG/2026"
      mv "$prg"/{ini.txt,ini_data.txt,ledgprg.exe,ledgprg.chm,uzem.chm} "$shops/$name/SHARE/LEDGPRG/2026/"
      printf '[SYS]\r\nUT_UJ=%s\\%s\\SHARE\\LEDGPRG\r\n' "$shops_win" "$name" >"$shops/$name/LEDGPRG/indit.ini"
      ;;
    S) printf '[SYS]\r\nUT_UJ=%s\\%s\\NOSHARE\\LEDGPRG\r\n' "$shops_win" "$name" >"$shops/$name/LEDGPRG/indit.ini" ;;
    R) chmod a-w "$prg/ini_data.txt" ;;
    H)
      holds=("$shops_win\\$name\\LEDGPRG\\2026\\uzem.chm")
      start_stand_in "$name" "$host/javit/stand_in.exe"
      ;;
    U)
      cp "$stand_in" "$prg/ledgprg.exe"
      start_stand_in "$name" "$prg/ledgprg.exe"
      ;;
  esac
  [ "$k" = P ] && [ "$(wc -l <"$shops/restore.txt")" -lt 2 ] && echo "$name" >>"$shops/restore.txt"
  echo "$name" >>"$shops/shops.txt"
done
rm -rf "$shops/T" "$logs/T.log"
sed -i 's/$/\r/' "$shops/shops.txt" "$shops/restore.txt"

# The administrator's batch file.
sed 's/$/\r/' >"$host/day.bat" <<EOF
@echo off
rem The day's updates: every shop of shops.txt verified, those that need it updated (4: another
rem version, 6: damaged), all verified again. Every exit code goes to day.txt.
setlocal enabledelayedexpansion
set JAVIT=$win\\javit\\javit.exe
set SHOPS=$shops_win
set LOGS=$logs_win

for /f %%s in (%SHOPS%\\shops.txt) do (
  "%JAVIT%" %SHOPS%\\%%s\\LEDGPRG\\2026 /verify /log=%LOGS%\\%%s.log
  set code=!errorlevel!
  >>%LOGS%\\day.txt echo %%s verify !code!
  if !code! geq 4 >>%LOGS%\\update.txt echo %%s
)
for /f %%s in (%LOGS%\\update.txt) do (
  start "" /wait "%JAVIT%" %SHOPS%\\%%s\\LEDGPRG\\2026 /log=%LOGS%\\%%s.log /verysilent
  >>%LOGS%\\day.txt echo %%s update !errorlevel!
)
for /f %%s in (%SHOPS%\\shops.txt) do call :verify %%s again

rem Two shops want yesterday's program back.
for /f %%s in (%SHOPS%\\restore.txt) do (
  "%JAVIT%" %SHOPS%\\%%s\\LEDGPRG\\2026 /RESTORE /VerySilent /log=%LOGS%\\%%s.log
  >>%LOGS%\\day.txt echo %%s restore !errorlevel!
  call :verify %%s restored
)

rem A typo, and a switch the program does not have: each ends by itself.
"%JAVIT%" /verfy /log=%LOGS%\\typo.log
>>%LOGS%\\day.txt echo typo verfy %errorlevel%
"%JAVIT%" /dryrun /verysilent /log=%LOGS%\\typo.log
>>%LOGS%\\day.txt echo typo dryrun %errorlevel%
goto :eof

:verify
"%JAVIT%" %SHOPS%\\%1\\LEDGPRG\\2026 /VERIFY /log=%LOGS%\\%1.log
>>%LOGS%\\day.txt echo %1 %2 %errorlevel%
goto :eof
EOF

started=$(date +%s%N)
# cmd ends with the last exit code of the batch file (here the unknown switch's 7).
"$wine" cmd /c "$win\\day.bat" </dev/null || true
ended=$(date +%s%N)
seconds=$(awk -v n=$((ended - started)) 'BEGIN { printf "%.1f", n / 1e9 }')

# What each kind must answer: verify, update, verify again (- : not updated).
declare -A want=(
  [P]="4 0 0" [C]="0 - 0" [D]="6 0 0" [W]="4 0 0" [R]="4 1 4"
  [H]="4 1 4" [U]="4 1 4" [N]="4 2 4" [S]="4 5 0"
)
declare -A got
while read -r who what code; do
  got[$who.$what]=$code
done < <(tr -d '\r' <"$logs/day.txt")
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
declare -A tally
for name in $(tr -d '\r' <"$shops/shops.txt"); do
  k=${kind[$name]}
  read -r v u a <<<"${want[$k]}"
  line="${got[$name.verify]:-?} ${got[$name.update]:--} ${got[$name.again]:-?}"
  [ "$line" = "$v $u $a" ] || fail "$name ($k): verify, update, again: $line, not $v $u $a"
  tally[$k]=$((${tally[$k]:-0} + 1))
  # Every run's last line says what its code means.
  if grep -q 'vége, kilépési kód [0-9]*.$' "$logs/$name.log"; then
    fail "$name: an exit line without its words: $(grep -m1 'vége, kilépési kód [0-9]*.$' "$logs/$name.log")"
  fi
  last=$(tail -n 1 "$logs/$name.log" | tr -d '\r')
  [[ $last == *"vége, kilépési kód ${got[$name.restored]:-$a} ("* ]] || fail "$name: last line: $last"
done
for name in $(tr -d '\r' <"$shops/restore.txt"); do
  [ "${got[$name.restore]:-?} ${got[$name.restored]:-?}" = "0 4" ] ||
    fail "$name: restore, then verify: ${got[$name.restore]:-?} ${got[$name.restored]:-?}, not 0 4"
done
[ "${got[typo.verfy]:-?} ${got[typo.dryrun]:-?}" = "7 7" ] ||
  fail "the typo and the unknown switch: ${got[typo.verfy]:-?} ${got[typo.dryrun]:-?}, not 7 7"
grep -q 'ismeretlen paraméter: /verfy' "$logs/typo.log" || fail "typo.log names no /verfy"
# Every log is made by the program here, so every one begins with the UTF-8 byte-order mark that
# Windows PowerShell 5.1 and older Notepad need to read it as UTF-8.
with_mark=0
for log in "$logs"/*.log; do
  if [ "$(head -c 3 "$log" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
    with_mark=$((with_mark + 1))
  else
    fail "$(basename "$log"): no byte-order mark at its start"
  fi
done

echo "batch day: $count shops, day.bat took $seconds s"
printf '  kind  shops  verify  update  again\n'
for k in P C D W R H U N S; do
  read -r v u a <<<"${want[$k]}"
  printf '  %-4s  %5d  %6s  %6s  %5s\n' "$k" "${tally[$k]:-0}" "$v" "$u" "$a"
done
echo "  restored: $(tr -d '\r' <"$shops/restore.txt" | tr '\n' ' ')-> restore 0, verify 4"
echo "  typo /verfy and /dryrun /verysilent: 7 and 7"
echo "  logs that begin with a byte-order mark: $with_mark of $(ls "$logs"/*.log | wc -l)"
if [ "$failures" -ne 0 ]; then
  echo "batch day: $failures failures; day.txt:" >&2
  tr -d '\r' <"$logs/day.txt" >&2
  exit 1
fi
