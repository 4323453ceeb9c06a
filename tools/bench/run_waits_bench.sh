#!/usr/bin/env bash
# Builds and runs waits_bench: OlvixClient.exe driven from outside in a sandbox of its own (Wine prefix,
# display and stand-in web service). The program's classroom server takes port 8888: run this in a network
# namespace of its own (unshare -n with the loopback and an adapter up, since a lesson needs an adapter).
# Usage: tools/bench/run_waits_bench.sh [runs] (3 by default); OLVIX_BENCH_SHOTS, a folder, gets the screen
# as the first window after the class choice was drawn.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

dir=$OLVIX_BUILD/x86_64
[ -f "$dir/build.ninja" ] || bash "$OLVIX_ROOT/scripts/build" x86_64
cmake --build "$dir" --target waits_bench -j "$OLVIX_JOBS"
if [ -n "${OLVIX_BENCH_SHOTS:-}" ]; then
  mkdir -p "$OLVIX_BENCH_SHOTS"
  shots=$(cd "$OLVIX_BENCH_SHOTS" && pwd)
  export OLVIX_BENCH_SHOTS="Z:${shots//\//\\}"
fi
OLVIX_BENCH_RUNS=${1:-3} OLVIX_SANDBOX_SERVICE=1 \
  bash "$OLVIX_ROOT/scripts/wine/sandbox" "$dir" waits_bench "$dir/bin/waits_bench.exe" --gtest_color=no
