#!/usr/bin/env bash
# Renders app/icon/tranzio.svg into the PNG sizes a desktop looks for, under
# app/icon/hicolor/<N>x<N>/apps/tranzio.png. Run it after changing the picture and keep
# the PNGs with the sources, so that making an installer needs no renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: sudo apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
    folder=app/icon/hicolor/${size}x${size}/apps
    mkdir -p "$folder"
    rsvg-convert --width "$size" --height "$size" app/icon/tranzio.svg --output "$folder/tranzio.png"
    echo "make-icons: $folder/tranzio.png"
done
