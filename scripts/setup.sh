#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the updater needs.
# Idempotent: packages already present are not asked for again.
set -euo pipefail
packages=(
  cmake ninja-build python3 git clang-format-14
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 googletest
  wine wine64 libwine xvfb xauth x11-utils xdotool imagemagick fonts-liberation
  postgresql-15 odbc-postgresql unixodbc
  qemu-user libz-mingw-w64 gcc
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
