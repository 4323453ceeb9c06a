#!/usr/bin/env bash
# A classroom day against the real program, measured per window (see tools/soak/README.md):
#   bash tools/soak/soak.sh --minutes 30 --devices on|off --load quiet|loaded [--build DIR] [--name NAME]
# or, with --floods first, the class's answers beside floods of connections (floods.py):
#   bash tools/soak/soak.sh --floods [--cores 0,1] [--build DIR] [--name NAME]
# It runs in a network namespace of its own, with the loopback and a veth pair (a lesson needs an adapter
# that is not the loopback), so that the classroom server's port 8888 is this run's alone and several runs
# can go at once; the program, its display, stand-in service and devices are a sandbox of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec unshare -n bash -c '
  set -euo pipefail
  ip link set lo up
  ip link add soak0 type veth peer name soak1
  ip addr add 192.0.2.10/24 dev soak0
  ip link set soak0 up; ip link set soak1 up
  source "$1/scripts/lib.sh"
  unset DISPLAY
  shift
  script=soak.py
  if [ "${1:-}" = --floods ]; then script=floods.py; shift; fi
  exec "$OLVIX_PYTHON" -B "$OLVIX_ROOT/tools/soak/$script" "$@"
' soak "$root" "$@"
