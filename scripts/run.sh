#!/usr/bin/env bash
# Sets everything up and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
viewer=build/bin/Corvella
if [ ! -x "$viewer" ]; then
    echo "The window is not built yet; try build/bin/corvella-dump FILE." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display. Run the window on a virtual display (the package xvfb is installed):" >&2
    echo "  xvfb-run -a -s \"-screen 0 1280x800x24\" $viewer" >&2
    echo "or set DISPLAY to a display you can see." >&2
    exit 1
fi
exec "$viewer" "$@"
