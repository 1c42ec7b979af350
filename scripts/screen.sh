# Sourced by the scripts that look at the program's windows on the run's screen (xdotool,
# ImageMagick): a window found by its name, and a picture of the screen once it has settled.

# Waits at most 120 s for a visible window whose name matches a pattern while process pid runs;
# prints its id.
ledg_window_named() {
  local pattern=$1 pid=$2 w
  for _ in $(seq 1200); do
    w=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# x y right bottom of a window, frame included.
ledg_window_extent() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
}

# The picture of an area of the screen (WIDTHxHEIGHT+X+Y) in file, taken once two in a row are
# the same; false when the screen does not settle within 30 s.
ledg_settled_picture() {
  local area=$1 file=$2 last
  last=$(mktemp /tmp/ledg-shot.XXXXXX.png)
  import -window root -crop "$area" +repage "$file"
  for _ in $(seq 300); do
    cp "$file" "$last"
    import -window root -crop "$area" +repage "$file"
    if [ "$(compare -metric AE "$file" "$last" null: 2>&1 || true)" = 0 ]; then
      rm -f "$last"
      return 0
    fi
    sleep 0.1
  done
  rm -f "$last"
  return 1
}
