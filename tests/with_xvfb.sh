#!/bin/sh
# with_xvfb.sh PROGRAM [ARGS...]
# Runs a Qt test on a virtual screen of its own (Xvfb on a free display
# number), for what the offscreen platform leaves out, such as handing a
# folder to the desktop; the screen is stopped at the end.
set -eu
display=""
n=170
while [ "$n" -lt 260 ]; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
  n=$((n + 1))
done
[ -n "$display" ] || { echo "with_xvfb: no free display number" >&2; exit 1; }
log=$(mktemp /tmp/tovimo-xvfb.XXXXXX)
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$log"' EXIT
tries=0
while [ ! -e "/tmp/.X11-unix/X${display#:}" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 100 ]; then
    cat "$log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
status=0
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
