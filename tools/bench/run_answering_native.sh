#!/usr/bin/env bash
# The answering run of classroom_bench with its phones sent by a native (Linux) load generator outside the
# Wine process that runs the program's server and the bare one, so that both servers meet the same phones
# from outside and "within 2x" compares the servers, not one process's queue.
# Usage: tools/bench/run_answering_native.sh [runs] (default 3): builds classroom_bench and the generator
# (host g++), runs the benchmark that many times in a network namespace of its own (loopback only) on an
# Xvfb display, prints each run and the medians of the "myanswer" ratios per class size.
set -euo pipefail
runs=${1:-3}
if [ -z "${OLVIX_BENCH_NETNS:-}" ]; then
  # A namespace of its own: no port shared with another run's. The program names its files to the phones
  # by the machine's network address, which a namespace of loopback alone lacks: it gets the tests' one
  # (scripts/wine/sandbox), a link to nowhere outside the namespace.
  exec unshare -n env OLVIX_BENCH_NETNS=1 bash -c '
    ip link set lo up
    ip link add olvx0 type veth peer name olvx1
    ip addr add 192.0.2.10/24 dev olvx0
    ip link set olvx0 up && ip link set olvx1 up
    exec bash "$0" "$@"' "$0" "$runs"
fi
source "$(dirname "$0")/../../scripts/lib.sh"

dir=$OLVIX_BUILD/x86_64
[ -f "$dir/build.ninja" ] || bash "$OLVIX_ROOT/scripts/build" x86_64
cmake --build "$dir" --target classroom_bench -j "$OLVIX_JOBS" >&2
generator=$OLVIX_BUILD/native/phone_load
mkdir -p "$(dirname "$generator")"
g++ -O2 -std=c++17 -Wall -Wextra -pthread -I "$OLVIX_ROOT" -o "$generator" "$OLVIX_ROOT/tools/bench/native/PhoneLoad.cpp"

"$OLVIX_ROOT/scripts/wine/prefix" "$dir"
source "$OLVIX_ROOT/scripts/wine/env.sh" "$dir"
source "$OLVIX_ROOT/scripts/wine/display.sh"
olvix_start_display
work=$(mktemp -d)
generator_pid=
finish() {
  [ -z "$generator_pid" ] || kill "$generator_pid" 2>/dev/null || true
  rm -rf "$work"
  olvix_stop_display
}
trap finish EXIT

for run in $(seq "$runs"); do
  olvix_log "run $run of $runs (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  rm -f "$work/port"
  "$generator" "$work/port" &
  generator_pid=$!
  olvix_await_start "$generator_pid" test -s "$work/port" || olvix_die "the load generator did not start"
  "$OLVIX_ROOT/scripts/wine/exec" "$dir" "$dir/bin/classroom_bench.exe" answering-native "$(cat "$work/port")" |
    tee "$work/run$run.txt"
  # The generator ends with the benchmark's control connection; a benchmark that never connected leaves it
  # waiting.
  kill "$generator_pid" 2>/dev/null || true
  wait "$generator_pid" 2>/dev/null || true
  generator_pid=
done

# The "myanswer" ratio rows (requests/s, p50, p99) of every run, by class size, and their medians.
echo
echo "medians of $runs runs, \"myanswer\" against the bare server (phones from the native generator)"
printf '%-8s %10s %10s %10s\n' phones 'req/s' p50 p99
awk '/^[0-9]+ phones:/ { size = $1 }
     /^myanswer +ratio/ { print size, $3, $4, $5 }' "$work"/run*.txt | tr -d x |
  sort -n -k1,1 | awk '
    function median(list,   v, n, i, j, t) {
      n = split(list, v, " ")
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return v[int((n + 1) / 2)]
    }
    { rate[$1] = rate[$1] " " $2; p50[$1] = p50[$1] " " $3; p99[$1] = p99[$1] " " $4; if (!($1 in seen)) { order[++count] = $1; seen[$1] = 1 } }
    END { for (i = 1; i <= count; ++i) { s = order[i]; printf "%-8s %9.2fx %9.2fx %9.2fx\n", s, median(rate[s]), median(p50[s]), median(p99[s]) } }'
