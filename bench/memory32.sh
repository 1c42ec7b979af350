#!/usr/bin/env bash
# Peak memory of the 32-bit release program (build/i686), run under the emulated 32-bit Wine
# (scripts/wine32-env.sh), against the 64-bit program (build/x86_64) on the same work, one run
# each:
#   1. the update of the sample installation (scripts/sample-install.sh): javit.exe /verysilent;
#   2. the full index check ("Teljes index ellenőrzés", tests/index_check/run_index_check.cpp
#      of each build) of a sample database whose TERMEK holds LEDG_BENCH_BIG rows (default
#      1 000 000), the other tables 100, every index right.
# The 64-bit figure is the process's peak resident set (the kernel's own, /usr/bin/time). The
# 32-bit program runs inside QEMU, whose own memory (mostly the translated code) is no part of
# it: its figure is the peak resident set of the emulated address space, read from
# /proc/PID/smaps every 50 ms (a peak shorter than that can be missed); the emulator's whole
# peak is printed beside it. Times under emulation are no figures to compare and are left out.
#   bash bench/memory32.sh      (after scripts/build.sh; run_index_check of the 64-bit build:
#                                cmake --build build/x86_64 --target run_index_check)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${LEDG_BUILD_DIR:-$root/build}
big=${LEDG_BENCH_BIG:-1000000}
javit32=$builds/i686/src/javit.exe javit64=$builds/x86_64/src/javit.exe
check32=$builds/i686/tests/win32/run_index_check.exe
check64=$builds/x86_64/tests/index_check/run_index_check.exe
for f in "$javit32" "$javit64" "$check32" "$check64"; do
  [ -f "$f" ] || { echo "missing: $f" >&2; exit 1; }
done

source "$root/scripts/wine32-env.sh"
source "$root/scripts/sample-install.sh"
mem=$(mktemp /tmp/ledg-bench-mem.XXXXXX)
out=$mem.out  # the last run's output
# The emulated address space at a fixed place in QEMU's, so that its pages can be told apart.
guest_base=0x200000000 guest_end=0x281000000

# Peaks of a process until it ends, in KiB: "<resident in [lo, hi)> <resident, whole process>
# <address space mapped in [lo, hi)>" (mapped: every mapping but the inaccessible reserves).
peak_of() {  # pid lo hi
  python3 - "$@" <<'PY'
import sys, time
pid, lo, hi = int(sys.argv[1]), int(sys.argv[2], 16), int(sys.argv[3], 16)
peaks = [0, 0, 0]
while True:
    try:
        inside, now = False, [0, 0, 0]
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                fields = line.split()
                if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                    start, end = (int(x, 16) for x in fields[0].split("-"))
                    inside = lo <= start and end <= hi
                    if inside and fields[1] != "---p":
                        now[2] += (end - start) // 1024
                elif fields[0] == "Rss:":
                    now[1] += int(fields[1])
                    now[0] += int(fields[1]) if inside else 0
        peaks = [max(p, n) for p, n in zip(peaks, now)]
    except (FileNotFoundError, ProcessLookupError):
        break
    time.sleep(0.05)
print(*peaks)
PY
}

# One run of a 32-bit program in the prefix's C: drive: "<program's peak> <emulator's peak>".
run32() {
  (cd "$WINEPREFIX/drive_c" && QEMU_GUEST_BASE=$guest_base exec "$LEDG_WINE32" "$@") >"$out" 2>&1 &
  local pid=$! peaks
  peaks=$(peak_of "$pid" "$guest_base" "$guest_end")
  wait "$pid" || echo "  (exit code $?)" >&2
  echo "$peaks"
}
# One run of a 64-bit program: its peak.
run64() {
  (cd "$WINEPREFIX/drive_c" && /usr/bin/time -f %M -o "$mem" /usr/lib/wine/wine64 "$@") \
    >"$out" 2>&1 || echo "  (exit code $?)" >&2
  cat "$mem"
}
mib() { awk "BEGIN { printf \"%.1f MiB\", $1 / 1024 }"; }
report() {  # what 64-bit-peak "32-bit-peaks"
  local p32 emu space
  read -r p32 emu space <<<"$3"
  echo "  $1: 64-bit $(mib "$2"); 32-bit $(mib "$p32") (the emulator process whole: $(mib "$emu"));" \
       "32-bit address space mapped at most $(mib "$space") of 2048"
}

echo "== the update of the sample installation (/verysilent)"
ledg_sample_database "$builds/i686"
ledg_sample_install
u64=$(run64 "$javit64" /verysilent)
ledg_sample_install
u32=$(run32 "$javit32" /verysilent)
report "peak" "$u64" "$u32"

echo "== the full index check, TERMEK with $big rows, the other tables 100"
source "$root/bench/index_check_lib.sh"
make_db 2013 100
run64 "$check64" 'C:\LEDGPRG\2013' data2026 >/dev/null  # creates the catalogue's indexes
grow_termek data2013 "$big"
caption() { tr -d '\r' <"$out" | sed -n 's/^caption: //p'; }
f64=$(run64 "$check64" 'C:\LEDGPRG\2013' data2026 full)
echo "  64-bit: $(caption)"
f32=$(run32 "$check32" 'C:\LEDGPRG\2013' data2026 full)
echo "  32-bit: $(caption)"
report "peak" "$f64" "$f32"
rm -f "$mem" "$out"
