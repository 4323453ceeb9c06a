# Starts Xvfb at the fixed screen size that full-screen window tests rely on, with the test display's
# window manager (tools/display/state_keeper_wm.c), unless a display is set (sourced; olvix_stop_display
# also ends the current prefix's wineserver).
OLVIX_XVFB_PID=
OLVIX_WM_PID=

# The window manager is built for this machine once per version of its source, beside the libraries.
olvix_window_manager() {
  local source=$OLVIX_ROOT/tools/display/state_keeper_wm.c
  local binary
  binary=$OLVIX_CACHE/tools/state_keeper_wm-$(sha256sum "$source" | cut -c1-12)
  if [ ! -x "$binary" ]; then
    mkdir -p "$OLVIX_CACHE/tools"
    (
      flock 9
      [ -x "$binary" ] || { gcc -O2 -o "$binary.tmp" "$source" -lX11 && mv "$binary.tmp" "$binary"; }
    ) 9>"$OLVIX_CACHE/tools/.lock" || olvix_die "could not build the test display's window manager"
  fi
  printf '%s' "$binary"
}

# Waits up to 30 s for a process just started to be ready ("$@" succeeds); fails at once if it ends.
olvix_await_start() {
  local pid=$1 tries
  shift
  for tries in $(seq 300); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

olvix_start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local manager
  manager=$(olvix_window_manager)
  # Xvfb picks a free display number itself and writes it once it accepts clients, so that displays
  # started side by side (one per test sandbox) never race for one number. An Xvfb that ends or hangs before
  # that (seen on a loaded machine) is started again; each try's bound leaves room for a loaded two-core
  # machine.
  # What each try printed is kept until the display is up, so that a display that never came says why.
  local number_file xvfb_log attempt
  number_file=$(mktemp)
  xvfb_log=$(mktemp)
  for attempt in 1 2 3; do
    echo "try $attempt at $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg):" >>"$xvfb_log"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >>"$xvfb_log" 2>&1 &
    OLVIX_XVFB_PID=$!
    olvix_await_start "$OLVIX_XVFB_PID" test -s "$number_file" && break
    kill "$OLVIX_XVFB_PID" 2>/dev/null || true
    wait "$OLVIX_XVFB_PID" 2>/dev/null || echo "ended with $?" >>"$xvfb_log"
  done
  if [ ! -s "$number_file" ]; then
    tail -n 40 "$xvfb_log" >&2
    rm -f "$number_file" "$xvfb_log"
    olvix_die "Xvfb did not start (3 tries of up to 30 s)"
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
  rm -f "$number_file" "$xvfb_log"
  # The manager's output goes nowhere: a caller reading ours (CTest) must not wait for it to end.
  local ready
  ready=$(mktemp -u)
  "$manager" "$ready" </dev/null >/dev/null 2>&1 &
  OLVIX_WM_PID=$!
  olvix_await_start "$OLVIX_WM_PID" test -e "$ready" || olvix_die "the test display's window manager did not start within 30 s"
  rm -f "$ready"
}

olvix_stop_display() {
  "$OLVIX_WINESERVER" -k >/dev/null 2>&1 || true
  local pid
  for pid in $OLVIX_WM_PID $OLVIX_XVFB_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
