# Sourced by the run scripts: one Wine prefix and one Xvfb for the whole run.
#   LEDG_WINEPREFIX  prefix folder to use (default: a new temporary folder)
#   LEDG_DPI         screen density written to the prefix (default 96)
#   LEDG_SCREEN      Xvfb screen, WIDTHxHEIGHT (default 1280x1024)
# Sets WINEPREFIX, DISPLAY and the Wine variables; call ledg_env_stop when done.

LEDG_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# A prefix made here is the run's own and goes with it (a few hundred MB each).
if [ -n "${LEDG_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$LEDG_WINEPREFIX
  LEDG_OWN_PREFIX=0
else
  export WINEPREFIX=$(mktemp -d /tmp/ledg-wine.XXXXXX)
  LEDG_OWN_PREFIX=1
fi
LEDG_XVFB_PID=""

# Xvfb picks a free display itself and writes its number once it takes clients (-displayfd),
# so two runs starting at once never share one and nothing starts before the screen is there.
ledg_start_xvfb() {
  local ready
  ready=$(mktemp /tmp/ledg-xvfb.XXXXXX)
  Xvfb -displayfd 1 -screen 0 "${LEDG_SCREEN:-1280x1024}x24" -nolisten tcp >"$ready" 2>/dev/null &
  LEDG_XVFB_PID=$!
  local i
  for i in $(seq 300); do
    [ -s "$ready" ] && break
    kill -0 "$LEDG_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$ready" ]; then
    echo "wine-env: Xvfb did not start (waited $((i / 10)) s)" >&2
    rm -f "$ready"
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$ready")"
  rm -f "$ready"
}

ledg_init_prefix() {
  local wine=/usr/lib/wine/wine64
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
  fi
  local dpi=${LEDG_DPI:-96}
  local reg
  reg=$(mktemp /tmp/ledg-reg.XXXXXX.reg)
  # Arial is Liberation Sans here (same metrics), so layout figures are stable. Xvfb has no
  # window manager: Wine frames the windows itself (Managed=N) instead of waiting up to a
  # second for a manager on every hide.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"Arial"="Liberation Sans"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n\r\n' "$dpi" >"$reg"
  "$wine" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1 || { echo "wine-env: regedit did not take the prefix's settings" >&2; rm -f "$reg"; return 1; }
  rm -f "$reg"
  /usr/lib/wine/wineserver -w || true
  # Wine's server and its background programs (services, explorer) live for the whole run and
  # are started here with no output attached. Started by a test instead, they would inherit
  # that test's output pipe and keep it open while other tests run, so CTest would wait for
  # the test's end for as long as Wine stays busy (seen: 94 s and time-outs for 0.2 s tests).
  /usr/lib/wine/wineserver -p || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

ledg_env_stop() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "$LEDG_XVFB_PID" ] && kill "$LEDG_XVFB_PID" 2>/dev/null || true
  LEDG_XVFB_PID=""
  if [ "$LEDG_OWN_PREFIX" = 1 ] && [ -d "$WINEPREFIX" ]; then
    WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  LEDG_OWN_PREFIX=0
}

ledg_start_xvfb
ledg_init_prefix
