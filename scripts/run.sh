#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tranzio.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
program=${TRANZIO_BUILD_DIR:-build}/out/Tranzio
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting Tranzio on a virtual display (xvfb-run)." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program"
fi
exec "$program"
