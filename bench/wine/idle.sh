#!/usr/bin/env bash
# The tray program at rest under Wine, beside a bare Win32 message loop and
# the same loop polling the watch thread's calls at rest ten times a second,
# over the same stretch of the same run (idle_bench.exe sets the scene), for
# both builds; with the build directory of another tree (its windows/ and
# windows64/ presets already built), that tree's programs are measured
# first, as "before":
#   bash bench/wine/idle.sh [seconds] [build directory before]      (60 unless given)
# CPU time as a share of one core, from each process's user and system time
# in /proc (Wine runs each Windows process as a Linux process); private
# memory as the process's private pages (smaps_rollup), which for a Wine
# process include Wine's own: the program's share is its figure minus the
# bare program's. What Wine costs for the watch's own calls is the polling
# loop's figure minus the bare loop's. wineserver does part of the work of
# every Windows process; its time over the run is shown too (shared by all
# of them).
# Goals: at most 0.1 % of one core and at most 4 MB of private memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
before=${2:-}
for preset in windows windows64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target idle_bench >/dev/null
done
winpath() { echo "Z:$(cd "$1" && pwd)" | tr / '\\'; }
prefix=${VORBIX_WINEPREFIX:-$PWD/build/wineprefix}
# This prefix's wineserver works in a directory named after the prefix's device and inode.
server_dir="server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")"

# measure <preset> <directory of the programs> <label>
measure() {
    local preset=$1 from=$2 label=$3 program_file out runner tag
    program_file=$([ "$preset" = windows64 ] && echo 'Vorbix64\.exe' || echo 'Vorbix\.exe')
    out=$(mktemp)
    cmake/wine-run.sh "build/$preset/bin/idle_bench.exe" "$seconds" "$(winpath "$from")" >"$out" 2>&1 &
    runner=$!
    for _ in $(seq 1 600); do grep -q '^READY' "$out" && break; sleep 0.1; done
    grep -q '^READY' "$out" || { cat "$out"; echo "idle: the scene did not come up" >&2; exit 1; }
    tag=$(sed -n 's/^READY .*\\\(hanetoki-idle-[^\\]*\).*/\1/p' "$out" | tr -d '\r')

    pid_of() {  # the Linux process whose command line names the run's program
        for p in /proc/[0-9]*; do
            if tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q "$tag.$1"; then basename "$p"; return; fi
        done
    }
    local program bare poll server="" p
    program=$(pid_of "$program_file")
    bare=$(pid_of 'idle_bare\.exe')
    poll=$(pid_of 'idle_poll\.exe')
    for p in $(pgrep "^wineserver" || true); do
        case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in *"/$server_dir") server=$p ;; esac
    done
    [ -n "$program" ] && [ -n "$bare" ] && [ -n "$poll" ] || { echo "idle: processes not found" >&2; exit 1; }

    ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
    private_kb() { awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$1/smaps_rollup"; }
    local hz p0 b0 l0 s0 t0 p1 b1 l1 s1 t1 pm bm lm
    hz=$(getconf CLK_TCK)
    p0=$(ticks "$program"); b0=$(ticks "$bare"); l0=$(ticks "$poll"); s0=$([ -n "$server" ] && ticks "$server" || echo 0)
    t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(ticks "$program"); b1=$(ticks "$bare"); l1=$(ticks "$poll"); s1=$([ -n "$server" ] && ticks "$server" || echo 0)
    t1=$(date +%s.%N)
    pm=$(private_kb "$program"); bm=$(private_kb "$bare"); lm=$(private_kb "$poll")
    wait "$runner" || true

    echo "== $label"
    awk -v p="$((p1 - p0))" -v b="$((b1 - b0))" -v l="$((l1 - l0))" -v s="$((s1 - s0))" -v hz="$hz" -v t0="$t0" \
        -v t1="$t1" -v pm="$pm" -v bm="$bm" -v lm="$lm" -v name="$(echo "$program_file" | tr -d '\\')" 'BEGIN {
        wall = t1 - t0
        cp = 100 * p / hz / wall; cb = 100 * b / hz / wall; cl = 100 * l / hz / wall; cs = 100 * s / hz / wall
        printf "idle for %.1f s, a target window open but not in front\n", wall
        printf "%-13s CPU %.3f %% of one core (%d ms), private memory %.2f MB\n", name, cp, 1000 * p / hz, pm / 1024
        printf "bare loop     CPU %.3f %% of one core (%d ms), private memory %.2f MB\n", cb, 1000 * b / hz, bm / 1024
        printf "polling loop  CPU %.3f %% of one core (%d ms), private memory %.2f MB (the watch calls alone)\n", cl, 1000 * l / hz, lm / 1024
        printf "wineserver    CPU %.3f %% of one core over the run (all processes of the prefix)\n", cs
        printf "%s beyond the bare loop: CPU %+.3f %% of one core, private memory %+.2f MB\n", name, cp - cb, (pm - bm) / 1024
        printf "of that, Wine for the watch calls (polling loop beyond the bare loop): CPU %+.3f %%, private memory %+.2f MB\n", cl - cb, (lm - bm) / 1024
        printf "goals: CPU at most 0.1 %% (%s), private memory at most 4 MB beyond the bare loop (%s)\n",
            (cp <= 0.1 ? "met" : "missed"), ((pm - bm) / 1024 <= 4 ? "met" : "missed")
    }'
    grep '^DONE' "$out" | sed 's/^DONE //'
    rm -f "$out"
}

for preset in windows windows64; do
    if [ -n "$before" ]; then
        [ -d "$before/$preset/bin" ] || { echo "idle: no $before/$preset/bin" >&2; exit 1; }
        measure "$preset" "$before/$preset/bin" "$preset, before"
    fi
    measure "$preset" "build/$preset/bin" "$preset, this tree"
done
