#!/usr/bin/env bash
# Makes apt able to fetch Debian's source packages: a deb-src entry with the same addresses,
# suites and components as this machine's own Debian binary entries, so that no server's address
# is written in the repository. Does nothing when source packages are already available.
set -euo pipefail
entry=/etc/apt/sources.list.d/keppora-deb-src.sources
if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
    exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# deb822 files: every stanza whose Types include deb, copied with Types: deb-src.
deb822=$(for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    [ "$file" = "$entry" ] && continue
    # Paragraph mode: one stanza at a time.
    perl -00 -ne 'next unless /^Types:.*\bdeb\b/m && /^URIs:.*debian/m;
                  s/^Types:.*$/Types: deb-src/m; s/\n*\z/\n\n/; print' "$file"
done)
# One-line entries in sources.list and its folder.
one_line=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' || true)
if [ -z "$deb822$one_line" ]; then
    echo "deb-src-entry: no Debian entry found in this machine's apt sources" >&2
    exit 1
fi
{
    echo "# Debian's source packages, made by Keppora's scripts/windows/deb-src-entry.sh from"
    echo "# this machine's own binary entries."
    [ -n "$deb822" ] && printf '%s\n' "$deb822"
} | "${sudo[@]}" tee "$entry" >/dev/null
if [ -n "$one_line" ]; then
    printf '%s\n' "$one_line" | "${sudo[@]}" tee /etc/apt/sources.list.d/keppora-deb-src.list >/dev/null
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
