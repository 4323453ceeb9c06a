# Starts Xvfb at the fixed screen size that full-screen window tests rely on, unless a display is set
# (sourced; olvix_stop_display also ends the current prefix's wineserver).
OLVIX_XVFB_PID=

olvix_start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  # Xvfb picks a free display number itself and writes it once it accepts clients, so that displays
  # started side by side (one per test sandbox) never race for one number.
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  OLVIX_XVFB_PID=$!
  local tries
  for tries in $(seq 100); do
    if [ -s "$number_file" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
      rm -f "$number_file"
      return 0
    fi
    kill -0 "$OLVIX_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  olvix_die "Xvfb did not start within 10 s"
}

olvix_stop_display() {
  "$OLVIX_WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$OLVIX_XVFB_PID" ]; then kill "$OLVIX_XVFB_PID" 2>/dev/null || true; wait "$OLVIX_XVFB_PID" 2>/dev/null || true; fi
}
