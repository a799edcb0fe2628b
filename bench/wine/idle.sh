#!/usr/bin/env bash
# The tray program at rest under Wine, beside a bare Win32 message loop, over
# the same stretch of the same run (idle_bench.exe sets the scene):
#   bash bench/wine/idle.sh [seconds]      (60 unless given)
# CPU time as a share of one core, from each process's user and system time
# in /proc (Wine runs each Windows process as a Linux process); private
# memory as the process's private pages (smaps_rollup), which for a Wine
# process include Wine's own: the program's share is its figure minus the
# bare program's. wineserver does part of the work of every Windows process;
# its time over the run is shown too (shared by all of them).
# Goals: at most 0.1 % of one core and at most 4 MB of private memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
cmake --preset windows >/dev/null
cmake --build --preset windows --target idle_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
cmake/wine-run.sh build/windows/bin/idle_bench.exe "$seconds" >"$out" 2>&1 &
runner=$!
for _ in $(seq 1 600); do grep -q '^READY' "$out" && break; sleep 0.1; done
grep -q '^READY' "$out" || { cat "$out"; echo "idle: the scene did not come up" >&2; exit 1; }
tag=$(sed -n 's/^READY .*\\\(hanetoki-idle-[^\\]*\).*/\1/p' "$out" | tr -d '\r')

pid_of() {  # the Linux process whose command line names the run's program
    for p in /proc/[0-9]*; do
        if tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q "$tag.$1"; then basename "$p"; return; fi
    done
}
program=$(pid_of 'Vorbix\.exe')
bare=$(pid_of 'idle_bare\.exe')
# This prefix's wineserver works in a directory named after the prefix's device and inode.
prefix=${VORBIX_WINEPREFIX:-$PWD/build/wineprefix}
server_dir="server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")"
server=""
for p in $(pgrep "^wineserver" || true); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in *"/$server_dir") server=$p ;; esac
done
[ -n "$program" ] && [ -n "$bare" ] || { echo "idle: processes not found" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
private_kb() { awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$1/smaps_rollup"; }
hz=$(getconf CLK_TCK)
p0=$(ticks "$program"); b0=$(ticks "$bare"); s0=$([ -n "$server" ] && ticks "$server" || echo 0)
t0=$(date +%s.%N)
sleep "$seconds"
p1=$(ticks "$program"); b1=$(ticks "$bare"); s1=$([ -n "$server" ] && ticks "$server" || echo 0)
t1=$(date +%s.%N)
pm=$(private_kb "$program"); bm=$(private_kb "$bare")
wait "$runner" || true

awk -v p="$((p1 - p0))" -v b="$((b1 - b0))" -v s="$((s1 - s0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    -v pm="$pm" -v bm="$bm" 'BEGIN {
    wall = t1 - t0
    cp = 100 * p / hz / wall; cb = 100 * b / hz / wall; cs = 100 * s / hz / wall
    printf "idle for %.1f s, a target window open but not in front\n", wall
    printf "Vorbix.exe   CPU %.3f %% of one core (%d ms), private memory %.2f MB\n", cp, 1000 * p / hz, pm / 1024
    printf "bare loop    CPU %.3f %% of one core (%d ms), private memory %.2f MB\n", cb, 1000 * b / hz, bm / 1024
    printf "wineserver   CPU %.3f %% of one core over the run (all processes of the prefix)\n", cs
    printf "Vorbix.exe beyond the bare loop: CPU %+.3f %% of one core, private memory %+.2f MB\n", cp - cb, (pm - bm) / 1024
    printf "goals: CPU at most 0.1 %% (%s), private memory at most 4 MB beyond the bare loop (%s)\n",
        (cp <= 0.1 ? "met" : "missed"), ((pm - bm) / 1024 <= 4 ? "met" : "missed")
}'
grep '^DONE' "$out" | sed 's/^DONE //'
