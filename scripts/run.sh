#!/usr/bin/env bash
# Sets everything up, starts the local API server (seeded with demo data on its first start)
# and runs the desktop program against it, on a virtual display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/install-desktop-entry.sh

# Its own process group, so that stopping it also stops the node process under pnpm.
setsid pnpm --filter api-server run start &
api_pid=$!
# The map's tiles, from the local stand-in (the builds of ./scripts/setup.sh point there).
setsid node dev/tile-server/server.mjs --port 3001 >/dev/null &
tiles_pid=$!
trap 'kill -TERM -- "-$api_pid" "-$tiles_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  curl -fsS http://localhost:3000/api/v1/health >/dev/null 2>&1 && break
  sleep 0.2
done
echo "Demo sign-in: dev/api-server/data/demo-login.txt"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s '-screen 0 1600x1000x24' build/desktop/pylo-desktop "$@"
else
  build/desktop/pylo-desktop "$@"
fi
