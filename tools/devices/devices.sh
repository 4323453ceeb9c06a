#!/usr/bin/env bash
# Starts or stops both device simulators in the background, with their ports, process ids and logs in a
# state folder of the caller's:
#   devices.sh start STATE_DIR [MAX_LIFETIME_SECONDS] [SIMULATOR OPTIONS...]
#       prints "base_station=PORT" and "device_service=PORT" once both listen
#   devices.sh stop STATE_DIR
# Every wait is bounded; simulators left behind by an interrupted run stop themselves after their lifetime.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command=${1:?usage: devices.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS] [OPTIONS...]}
state=${2:?usage: devices.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS] [OPTIONS...]}
lifetime=${3:-3600}
export PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter, which scripts/setup installs, where there is one: a version manager's shim first
# on PATH costs a second or two on every start.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
simulators=(base_station device_service)

# The pid file names our simulator only while that process still runs our script.
simulator_pid() {
  local pid
  [ -f "$state/$1.pid" ] || return 1
  pid=$(cat "$state/$1.pid")
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q "$1.py" \
    && echo "$pid"
}

stop() {
  local name pid
  for name in "${simulators[@]}"; do
    if pid=$(simulator_pid "$name"); then
      kill "$pid" 2>/dev/null || true
      # Gone once it no longer runs our script: an ended process may wait a while for its parent (init,
      # for simulators started by an earlier call) to collect it, and holds no command line meanwhile.
      for _ in $(seq 50); do
        simulator_pid "$name" >/dev/null || break
        sleep 0.1
      done
      simulator_pid "$name" >/dev/null && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$state/$name.pid" "$state/$name.port"
  done
}

case $command in
  start)
    shift 3 || shift $#
    mkdir -p "$state"
    stop
    for name in "${simulators[@]}"; do
      "$python" "$here/$name.py" --port-file "$state/$name.port" --pid-file "$state/$name.pid" \
        --max-lifetime "$lifetime" "$@" > "$state/$name.log" 2>&1 < /dev/null &
    done
    for name in "${simulators[@]}"; do
      for _ in $(seq 100); do
        [ -s "$state/$name.port" ] && break
        sleep 0.1
      done
      if [ ! -s "$state/$name.port" ]; then
        echo "devices.sh: $name did not listen within 10 s; its log:" >&2
        cat "$state/$name.log" >&2 || true
        stop
        exit 1
      fi
      echo "$name=$(cat "$state/$name.port")"
    done
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: devices.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS] [OPTIONS...]" >&2
    exit 2
    ;;
esac
