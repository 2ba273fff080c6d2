#!/usr/bin/env bash
# Registers the built program (or the program given as the first argument) with the desktop, for
# this user, as the handler of pylo: links, so that a sign-in in the browser comes back to the
# running Pylo.
set -euo pipefail
cd "$(dirname "$0")/.."
binary="$(realpath "${1:-$PWD/build/desktop/pylo-desktop}")"
# The Exec line names the program unquoted: xdg-open without a detected desktop splits the line at
# blanks and runs its first word as is, quotes included. So the path must need no quoting.
if [[ ! "$binary" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  echo "install-desktop-entry: the path $binary holds characters a desktop entry would have to quote;" \
    "move the checkout (or the program) to a path of letters, digits and / . _ + - only" >&2
  exit 1
fi
if [ ! -x "$binary" ]; then
  echo "install-desktop-entry: $binary is no program; build it first (./scripts/setup.sh)" >&2
  exit 1
fi
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
cat >"$apps/pylo-desktop.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pylo
Comment=Pylo Desktop
Exec=$binary %u
Icon=$PWD/apps/desktop/icons/128x128.png
Terminal=false
Categories=Office;
MimeType=x-scheme-handler/pylo;
ENTRY
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$apps" || true; fi
if command -v xdg-mime >/dev/null 2>&1; then xdg-mime default pylo-desktop.desktop x-scheme-handler/pylo || true; fi
