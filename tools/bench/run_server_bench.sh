#!/usr/bin/env bash
# Builds and runs the classroom server benchmark under wine64: our server against a bare libevent
# server, loopback only. Usage: tools/bench/run_server_bench.sh (OLVIX_BUILD picks the build folder).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

dir=$OLVIX_BUILD/x86_64
[ -f "$dir/build.ninja" ] || bash "$OLVIX_ROOT/scripts/build" x86_64
cmake --build "$dir" --target server_bench -j "$OLVIX_JOBS"
"$OLVIX_ROOT/scripts/wine/exec" "$dir" "$dir/bin/server_bench.exe"
