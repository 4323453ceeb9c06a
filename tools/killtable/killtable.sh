#!/usr/bin/env bash
# A table of kills against the real program (see tools/killtable/README.md):
#   bash tools/killtable/killtable.sh [--kills 20] [--after-stop 5] [--seed N] [--build DIR] [--name NAME]
# It runs in a network namespace of its own, with the loopback and a veth pair (a lesson needs an adapter
# that is not the loopback), so that the classroom server's port 8888 is this run's alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec unshare -n bash -c '
  set -euo pipefail
  ip link set lo up
  ip link add kill0 type veth peer name kill1
  ip addr add 192.0.2.10/24 dev kill0
  ip link set kill0 up; ip link set kill1 up
  source "$1/scripts/lib.sh"
  unset DISPLAY
  shift
  exec "$OLVIX_PYTHON" -B "$OLVIX_ROOT/tools/killtable/killtable.py" "$@"
' killtable "$root" "$@"
