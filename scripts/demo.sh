#!/usr/bin/env bash
# Set-up, build, and the updater's main job: a silent update of a sample installation in a
# fresh Wine prefix, with a PostgreSQL server for the installation's database. Prints what
# the update changed and the updater's exit code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
LEDG_ONLY_X64=1 LEDG_TARGET=javit bash "$root/scripts/build.sh"
build="${LEDG_BUILD_DIR:-$root/build}/x86_64"

source "$root/scripts/run-env.sh"
wine=/usr/lib/wine/wine64
c="$WINEPREFIX/drive_c"

source "$root/scripts/sample-install.sh"
ledg_sample_database "$build"
ledg_sample_install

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
echo "== the update log (%LOCALAPPDATA%\\Ledgora\\javit.log)"
sed 's/^/  /' "$c"/users/*/AppData/Local/Ledgora/javit.log 2>/dev/null || echo "  (none)"
echo "== javit exit code: $code (0: update completed)"
exit "$code"
