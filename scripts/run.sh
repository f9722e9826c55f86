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
    echo "No display: run it as  xvfb-run -a $viewer  (or set DISPLAY)." >&2
    exit 1
fi
exec "$viewer" "$@"
