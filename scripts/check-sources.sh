#!/usr/bin/env bash
# Checks of the sources, run by scripts/test.sh (and so by CI) before the build:
#   - every C and C++ file is formatted as the repository's .clang-format says, with Debian 12's
#     clang-format 14 (clang-format-14 -i FILE formats one);
#   - no include in src/ climbs out of its folder ("../"): that would pass by the include views
#     that keep each layer to the layers below it (docs/architecture.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if ! clang-format-14 --dry-run --Werror "${files[@]}"; then
  echo "check-sources: files not formatted (clang-format-14 -i FILE)" >&2
  status=1
fi
if grep -rnE '^\s*#\s*include\s*"[^"]*\.\./' src; then
  echo "check-sources: an include in src/ climbs out of its folder; name the layer's path" >&2
  status=1
fi
exit "$status"
