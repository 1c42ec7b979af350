# Sourced by the run scripts that run the 32-bit program (build/i686): everything run-env.sh
# gives (one PostgreSQL server, one Wine prefix, one Xvfb, all removed on exit), and Debian's
# 32-bit Wine under QEMU's user-mode emulation, since this machine's CPU runs no 32-bit code:
#   LEDG_WINE32   the command that runs a 32-bit Windows program in the run's prefix:
#                 "$LEDG_WINE32" path/to/javit.exe /verify
# The 32-bit Wine comes from Debian's :i386 packages unpacked (never installed: installing
# wine32:i386 would replace the system's libc6 and more) into a folder of the build,
# $LEDG_BUILD_DIR/wine32 (default build/wine32), made once for the installed Wine version and
# kept. Making it needs the i386 architecture in dpkg and its package lists (added here when
# missing, as root) and the network of the package registry.
# With binfmt_misc (registered here when it can be, as root), a 32-bit program can start
# another one; without it, one program at a time is run. Building the sysroot's one library of
# our own (scripts/wine32-ldt.c) needs gcc.

LEDG_W32_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$LEDG_W32_ROOT/scripts/run-env.sh"

LEDG_W32_DIR=${LEDG_BUILD_DIR:-$LEDG_W32_ROOT/build}/wine32
LEDG_W32_SYSROOT=$LEDG_W32_DIR/sysroot

ledg_w32_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The :i386 packages that the 32-bit Wine and the 32-bit ODBC pieces need beside what this
# machine has, as apt would install them.
ledg_w32_packages() {
  apt-get install --simulate --no-install-recommends wine32:i386 odbc-postgresql:i386 \
    unixodbc:i386 2>/dev/null | awk '$1 == "Inst" && $2 ~ /:i386$/ { print $2 }'
}

ledg_w32_make_sysroot() {
  local version=$1 work pkgs
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    ledg_w32_as_root dpkg --add-architecture i386
  fi
  if [ -z "$(ledg_w32_packages)" ]; then
    ledg_w32_as_root apt-get update -q >/dev/null
  fi
  pkgs=$(ledg_w32_packages)
  [ -n "$pkgs" ] || { echo "wine32-env: apt lists no :i386 packages for wine32" >&2; return 1; }
  work=$LEDG_W32_DIR/making
  rm -rf "$work"
  mkdir -p "$work/debs" "$work/sysroot"
  echo "wine32-env: fetching $(wc -w <<<"$pkgs") :i386 packages into $LEDG_W32_SYSROOT" >&2
  (cd "$work/debs" && apt-get download $pkgs >"$work/download.log" 2>&1) ||
    { cat "$work/download.log" >&2; return 1; }
  local deb
  for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$work/sysroot" || return 1; done
  local s=$work/sysroot
  # The 32-bit loader starts 64-bit programs (Wine's services, its desktop) with the loader
  # beside it: the system's, which runs natively.
  ln -sfn /usr/lib/wine/wine64 "$s/usr/lib/wine/wine64"
  # Debian's package links zlib1.dll to mingw's; without it user32 does not load.
  ln -sfn /usr/i686-w64-mingw32/lib/zlib1.dll "$s/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
  # The libraries of /lib beside those of /usr/lib (as the merged /usr of an installed system
  # has them): Wine looks for FreeType and others there, and without FreeType no text is drawn.
  local lib
  for lib in "$s"/lib/i386-linux-gnu/*; do
    [ -e "$s/usr/lib/i386-linux-gnu/${lib##*/}" ] ||
      ln -s "../../../lib/i386-linux-gnu/${lib##*/}" "$s/usr/lib/i386-linux-gnu/${lib##*/}"
  done
  rm -rf "$LEDG_W32_SYSROOT" "$work/debs" "$work/download.log"
  mv "$s" "$LEDG_W32_SYSROOT"
  rmdir "$work"
  echo "$version" >"$LEDG_W32_DIR/sysroot.version"
}

# Every thread's segment descriptors of its own (scripts/wine32-ldt.c): without it a 32-bit
# program with two running threads crashes under QEMU. Built again when its source changes.
ledg_w32_preload() {
  local source=$LEDG_W32_ROOT/scripts/wine32-ldt.c lib=$LEDG_W32_SYSROOT/usr/lib/i386-linux-gnu/libledg-ldt.so
  if [ ! -f "$lib" ] || [ "$source" -nt "$lib" ]; then
    gcc -m32 -O2 -fPIC -fno-stack-protector -fcf-protection=none -Wall -Wextra -Werror \
      -nostdlib -shared -o "$lib.new" "$source" "$LEDG_W32_SYSROOT/lib/i386-linux-gnu/libc.so.6" &&
      mv "$lib.new" "$lib" || return 1
  fi
  echo /usr/lib/i386-linux-gnu/libledg-ldt.so >"$LEDG_W32_SYSROOT/etc/ld.so.preload"
}

# The sysroot of the installed Wine's version: the 32-bit programs talk to the system's
# 64-bit wineserver, and client and server must be of one version.
ledg_w32_sysroot() {
  local version
  version=$(dpkg-query -W -f='${Version}' wine64)
  mkdir -p "$LEDG_W32_DIR"
  (
    flock 9
    [ "$(cat "$LEDG_W32_DIR/sysroot.version" 2>/dev/null)" = "$version" ] &&
      [ -x "$LEDG_W32_SYSROOT/usr/lib/wine/wine" ] && exit 0
    ledg_w32_make_sysroot "$version"
  ) 9>"$LEDG_W32_DIR/lock" && (flock 9 && ledg_w32_preload) 9>"$LEDG_W32_DIR/lock"
}

# binfmt_misc runs any i386 program through qemu-i386, so that a 32-bit Windows program can
# start another (Wine starts the 32-bit loader for it). Left registered: it belongs to the
# machine, not to a run, and other runs may be using it.
ledg_w32_binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  [ -e "$dir/register" ] || ledg_w32_as_root mount -t binfmt_misc binfmt_misc "$dir" 2>/dev/null
  if [ -e "$dir/register" ]; then
    local entry
    for entry in "$dir"/*; do
      grep -qx 'magic 7f454c4601010100000000000000000002000300' "$entry" 2>/dev/null && return 0
    done
    printf '%s' ':ledg-qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
      ledg_w32_as_root tee "$dir/register" >/dev/null 2>&1 && return 0
  fi
  echo "wine32-env: no binfmt_misc here: a 32-bit program cannot start another" >&2
}

# The prefix (made by the 64-bit wineboot, which brings no 32-bit files) gets the 32-bit
# system files: without them kernel32.dll is not found (status c0000135).
ledg_w32_prefix() {
  local wow=$WINEPREFIX/drive_c/windows/syswow64 f
  mkdir -p "$wow"
  for f in "$LEDG_W32_SYSROOT"/usr/lib/i386-linux-gnu/wine/i386-windows/*; do
    ln -sfn "$f" "$wow/${f##*/}"
  done
}

# The command: the 32-bit loader under qemu-i386, its libraries from the sysroot. The loader
# must not exec itself again ("could not exec the wine loader"); the emulated address space is
# reserved up to 0x81000000 (Wine maps its shared user data at 0x7ffe0000; without a reserve
# Wine's start makes tens of thousands of mmap calls and takes a minute). The variables pass
# to the programs it starts, which binfmt_misc runs through qemu-i386 too.
ledg_w32_launcher() {
  LEDG_WINE32=$LEDG_W32_DIR/wine32
  cat >"$LEDG_WINE32.new" <<EOF
#!/bin/sh
# Runs a 32-bit Windows program under Debian's 32-bit Wine, emulated (scripts/wine32-env.sh).
export WINELOADERNOEXEC=1 QEMU_LD_PREFIX='$LEDG_W32_SYSROOT' QEMU_RESERVED_VA=0x81000000
exec qemu-i386 '$LEDG_W32_SYSROOT/usr/lib/wine/wine' "\$@"
EOF
  chmod +x "$LEDG_WINE32.new"
  mv "$LEDG_WINE32.new" "$LEDG_WINE32"
  export LEDG_WINE32
}

ledg_w32_sysroot || { echo "wine32-env: the 32-bit Wine could not be made" >&2; return 1; }
ledg_w32_binfmt
ledg_w32_prefix
ledg_w32_launcher
