#!/usr/bin/env bash
# Runs a command on the user's display, or under a virtual X server (Xvfb
# with software OpenGL) when there is none.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset" "$@"
