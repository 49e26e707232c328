# Sourced by scripts that need an X server of their own: start_own_xvfb starts Xvfb on a free
# display, exports DISPLAY and makes sure the server ends with the script (EXIT, Ctrl-C).
own_xvfb_pid=
stop_own_xvfb() {
  if [ -n "$own_xvfb_pid" ]; then
    kill "$own_xvfb_pid" 2>/dev/null || true
    wait "$own_xvfb_pid" 2>/dev/null || true
    own_xvfb_pid=
  fi
}

start_own_xvfb() {
  local display_file
  display_file=$(mktemp)
  # The server writes its display number to the descriptor given to -displayfd once ready.
  # -noreset: the server would otherwise reset, refusing connections for a moment, each time
  # its last client leaves (between two measured starts, say).
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
  own_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    if ! kill -0 "$own_xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start." >&2
      rm -f "$display_file"
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$display_file")
  rm -f "$display_file"
}
