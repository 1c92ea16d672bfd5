# Sourced by the test scripts: starts a virtual X server (Xvfb) of their own on a
# free display, and stops it again.
#
#   start_xvfb   # sets DISPLAY and QT_QPA_PLATFORM=xcb, unsets WAYLAND_DISPLAY;
#                # returns non-zero when Xvfb did not start
#   stop_xvfb    # call from the script's EXIT trap
#
# Xvfb picks the display number itself (-displayfd), so several runs on one
# machine never collide.

xvfb_pid=
xvfb_displayfile=

start_xvfb() {
  xvfb_displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$xvfb_displayfile" 2>/dev/null &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do
    [ -s "$xvfb_displayfile" ] && break
    sleep 0.1
  done
  [ -s "$xvfb_displayfile" ] || return 1
  export DISPLAY=":$(head -n1 "$xvfb_displayfile")"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  if [ -n "$xvfb_displayfile" ]; then
    rm -f "$xvfb_displayfile"
    xvfb_displayfile=
  fi
  return 0
}
