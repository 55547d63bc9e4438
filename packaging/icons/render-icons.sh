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

# The Windows icon: an .ico that holds the PNGs as they are (Windows Vista and later read them).
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
sizes=(48 128 256)
{
    printf '\x00\x00\x01\x00'
    le16 ${#sizes[@]}
    offset=$((6 + 16 * ${#sizes[@]}))
    for size in "${sizes[@]}"; do
        bytes=$(stat -c %s "keppora-$size.png")
        dimension=$((size == 256 ? 0 : size))  # 0 stands for 256
        printf "\\x$(printf %02x $dimension)\\x$(printf %02x $dimension)\\x00\\x00"
        le16 1
        le16 32
        le32 "$bytes"
        le32 "$offset"
        offset=$((offset + bytes))
    done
    for size in "${sizes[@]}"; do
        cat "keppora-$size.png"
    done
} >keppora.ico
echo keppora.ico

