#!/usr/bin/env bash
# The first key after a switch, under Wine (focus_bench.cpp says what it
# measures), for both builds; with the build directory of another tree (its
# windows/ and windows64/ presets already built), that tree's programs are
# measured first in the same run, as "before":
#   bash bench/wine/focus.sh [rounds] [build directory before]     (20 rounds unless given)
# e.g. bash bench/wine/focus.sh 20 ../base/build
# Goals: every key rewritten from 10 ms on, in both switches and both
# builds; the 0 ms figure reported; the hook at most 5 ms after the bare
# listener hears the event, median.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-20}
before=${2:-}
for preset in windows windows64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target focus_bench >/dev/null
done
winpath() { echo "Z:$(cd "$1" && pwd)" | tr / '\\'; }
for preset in windows windows64; do
    bin=build/$preset/bin
    if [ -n "$before" ]; then
        [ -d "$before/$preset/bin" ] || { echo "focus: no $before/$preset/bin" >&2; exit 1; }
        cmake/wine-run.sh "$bin/focus_bench.exe" "$(winpath "$before/$preset/bin")" "$rounds" "$preset, before"
        echo
    fi
    cmake/wine-run.sh "$bin/focus_bench.exe" "$(winpath "$bin")" "$rounds" "$preset, this tree"
    echo
done
