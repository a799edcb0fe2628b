#!/usr/bin/env bash
# The key latency benchmark under Wine (latency_bench.cpp says what it
# measures), in a fresh directory, so that its log holds only this run:
#   bash bench/wine/latency.sh [windows|windows64] [keys per kind and round] [rounds]
# Goals: a traced key within 1.05 times an untraced one, passed and
# rewritten alike (its lines go to the ring; the bench's own process drains
# them into the file); an untraced key within 1.05 times the do-nothing hook.
set -euo pipefail
cd "$(dirname "$0")/../.."
preset=${1:-windows}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target latency_bench >/dev/null

bin=build/$preset/bin
run=$(mktemp -d "$PWD/build/$preset/latency.XXXXXX")
trap 'rm -rf "$run"' EXIT
for name in latency_bench.exe null_hook.dll fixture_window.exe; do cp "$bin/$name" "$run/"; done
cp "$bin"/Vorbix*.dll "$run/"
cmake/wine-run.sh "$run/latency_bench.exe" "${2:-40}" "${3:-20}"
