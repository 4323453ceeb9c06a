#!/usr/bin/env bash
# Starts or stops the stand-in web service in the background, keeping its port, process id and log in
# a state folder of the caller's:
#   service.sh start STATE_DIR [MAX_LIFETIME_SECONDS]   prints the port once the service answers
#   service.sh stop STATE_DIR
# Every wait is bounded; a service left behind by an interrupted run stops itself after its lifetime.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command=${1:?usage: service.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS]}
state=${2:?usage: service.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS]}
lifetime=${3:-0}
# Nothing is written into the source folder.
export PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter, which scripts/setup installs, where there is one: a version manager's shim first
# on PATH costs a second or two on every start.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# The pid file names our service only while that process still runs our script. The service removes the
# file as it ends, which may be at any moment: a file gone by the time it is read names no service.
service_pid() {
  local pid
  pid=$(cat "$state/pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q olvix_service.py \
    && echo "$pid"
}

stop() {
  local pid
  pid=$(service_pid) || { rm -f "$state/pid" "$state/port"; return 0; }
  kill "$pid" 2>/dev/null || true
  # Gone once it no longer runs our script: an ended process may wait a while for its parent (init, for a
  # service started by an earlier call) to collect it, and holds no command line meanwhile.
  for _ in $(seq 50); do
    service_pid >/dev/null || break
    sleep 0.1
  done
  if service_pid >/dev/null; then
    echo "service.sh: the stand-in (pid $pid) did not stop within 5 s; killing it" >&2
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$state/pid" "$state/port"
}

case $command in
  start)
    mkdir -p "$state"
    stop
    "$python" "$here/olvix_service.py" --port 0 --port-file "$state/port" --pid-file "$state/pid" \
      --max-lifetime "$lifetime" > "$state/log" 2>&1 < /dev/null &
    for _ in $(seq 100); do
      # A service that ended at once has removed its port file again.
      port=$(cat "$state/port" 2>/dev/null) || port=
      if [ -n "$port" ]; then
        if "$python" - "$port" <<'PY' 2>/dev/null
import sys, urllib.request
urllib.request.urlopen("http://127.0.0.1:%s/_control/ping" % sys.argv[1], timeout=2).read()
PY
        then
          echo "$port"
          exit 0
        fi
      fi
      sleep 0.1
    done
    echo "service.sh: the stand-in did not answer within 10 s; its log:" >&2
    cat "$state/log" >&2 || true
    stop
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: service.sh start|stop STATE_DIR [MAX_LIFETIME_SECONDS]" >&2
    exit 2
    ;;
esac
