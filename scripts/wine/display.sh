# Starts Xvfb at the fixed screen size that full-screen window tests rely on, unless a display is set
# (sourced; olvix_stop_display also ends the build folder's wineserver).
OLVIX_XVFB_PID=

olvix_start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  OLVIX_XVFB_PID=$!
  export DISPLAY=":$n"
  local tries
  for tries in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  olvix_die "Xvfb did not start on $DISPLAY"
}

olvix_stop_display() {
  "$OLVIX_WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$OLVIX_XVFB_PID" ]; then kill "$OLVIX_XVFB_PID" 2>/dev/null || true; wait "$OLVIX_XVFB_PID" 2>/dev/null || true; fi
}
