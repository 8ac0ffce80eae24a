#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session here: starting the window on a virtual screen (Xvfb)." >&2
  echo "See the README for taking a screenshot of it." >&2
  exec xvfb-run -a -s "-screen 0 1280x720x24" build/release/app/tovimo
fi
exec build/release/app/tovimo
