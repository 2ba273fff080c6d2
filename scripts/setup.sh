#!/usr/bin/env bash
# Brings a fresh Debian 12 machine (or an existing checkout) up to date: system packages,
# the Node toolchain, workspace packages, the web client builds and the desktop program.
# Idempotent: every step is skipped or incremental when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Debian 12's own nodejs is 18 and comes without npm; the toolchain needs 20 or newer.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ] || ! command -v npm >/dev/null 2>&1; then
  echo "setup: Node.js 20 or newer with npm is needed (found: $(node --version 2>/dev/null || echo 'no node'))." >&2
  echo "setup: install the nodejs 20.x package from https://deb.nodesource.com (or any Node.js >= 20 with npm) and run this again." >&2
  exit 1
fi

apt_packages=(
  build-essential cmake ninja-build pkg-config git curl ca-certificates python3
  libwebkitgtk-6.0-dev libgtk-4-dev xvfb xauth webkit2gtk-driver
  libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev libfmt-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  lsof procps desktop-file-utils xdg-utils chromium openssl clang-format fonts-noto-color-emoji
  xdotool xclip python3-gi gir1.2-gtk-4.0
)
missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ! command -v pnpm >/dev/null 2>&1; then
  sudo_if_needed npm install -g pnpm@12
fi

# better-sqlite3 builds from source against the system's Node headers.
export npm_config_nodedir=/usr
pnpm install --prefer-offline --reporter=append-only

# The desktop program embeds the web client's desktop build, so that comes first. A build is
# skipped when nothing it is made from is newer than its output.
web_inputs=(web/src packages/contract/src web/messages web/index.html web/package.json web/vite.config.ts web/tsconfig.json
  web/tsconfig.app.json web/project.inlang pnpm-lock.yaml)
# up_to_date OUTPUT-DIR [SETTINGS]: the build in OUTPUT-DIR was made with SETTINGS (the variables
# it was built with) from inputs none of which is newer.
up_to_date() {
  [ -f "$1/index.html" ] && [ "$(cat "$1/.pylo-build-settings" 2>/dev/null)" = "${2:-}" ] &&
    [ -z "$(find "${web_inputs[@]}" -path web/src/messages/paraglide -prune -o -newer "$1/index.html" -print -quit 2>/dev/null)" ]
}
web_build() {  # output-dir script
  if up_to_date "web/$1"; then
    echo "setup: web/$1 is up to date"
  else
    pnpm --filter web run "$2"
  fi
}
# This checkout's builds draw the map from the local tile stand-in (dev/tile-server), as the tests
# and ./scripts/run.sh do; a release build leaves TILE_HOST at the public tile service.
export TILE_HOST=http://localhost:3001
# e2e_web_build MODE OUTPUT-DIR VARIABLE=VALUE...: a build of MODE (desktop or browser) with the
# given build variables.
e2e_web_build() {
  local mode=$1 out=$2
  shift 2
  if up_to_date "$out" "$mode $*"; then
    echo "setup: $out is up to date"
  else
    env "$@" pnpm --filter web exec vite build --mode "$mode" --outDir "$root/$out" --emptyOutDir
    echo "$mode $*" >"$out/.pylo-build-settings"
  fi
}
web_build dist-desktop build:desktop
web_build dist build
# The desktop end-to-end tests' program embeds a build against their own API server's port; links
# it makes for others (invitations) open the browser build beside it, which a test serves on 3192.
e2e_web_build desktop build/web-desktop-e2e API_BASE=http://localhost:3191 WEB_PUBLIC_URL=http://localhost:3192
e2e_web_build browser build/web-browser-e2e API_BASE=http://localhost:3191
# The LinkedIn road's end-to-end program: its own API port, and a sync loop paced at 1.5 s
# instead of 45 s so that the test sees several tasks and a pause in seconds.
e2e_web_build desktop build/web-desktop-linkedin-e2e API_BASE=http://localhost:3194 VITE_PYLO_LINKEDIN_TICK_MS=1500

cmake -S apps/desktop -B build/desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYLO_TILE_HOST="$TILE_HOST" >/dev/null
cmake --build build/desktop
