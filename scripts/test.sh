#!/usr/bin/env bash
# Sets everything up and runs every test: native unit and integration tests, the program under a
# virtual display, the web client's tests, the stand-ins' tests and the end-to-end suites.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check-cpp-format.sh

echo "== checks: types, lint, format"
pnpm run check

echo "== native tests"
xvfb-run -a -s '-screen 0 1600x1000x24' ctest --test-dir build/desktop --output-on-failure

echo "== workspace tests"
pnpm -r --workspace-concurrency=1 run --if-present test
