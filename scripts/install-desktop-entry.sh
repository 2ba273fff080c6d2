#!/usr/bin/env bash
# Registers the built program with the desktop (for this user) as the handler of pylo: links, so
# that a sign-in in the browser comes back to the running Pylo.
set -euo pipefail
cd "$(dirname "$0")/.."
binary="$PWD/build/desktop/pylo-desktop"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
cat > "$apps/pylo-desktop.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pylo
Comment=Pylo Desktop
Exec="$binary" %u
Icon=$PWD/apps/desktop/icons/128x128.png
Terminal=false
Categories=Office;
MimeType=x-scheme-handler/pylo;
ENTRY
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$apps" || true; fi
if command -v xdg-mime >/dev/null 2>&1; then xdg-mime default pylo-desktop.desktop x-scheme-handler/pylo || true; fi
