#!/usr/bin/env bash
# Renders the desktop icon's PNG sizes from keppora.svg. The PNGs are committed, so a build
# needs no renderer; run this again after changing the drawing, and look at the results.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
        install -y -q --no-install-recommends librsvg2-bin
fi

for size in 48 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "keppora-$size.png" keppora.svg
    echo "keppora-$size.png"
done
