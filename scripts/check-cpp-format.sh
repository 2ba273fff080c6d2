#!/usr/bin/env bash
# Fails when a C++ source of the desktop program is not laid out as .clang-format says; names
# each file and line. Fix with: clang-format -i <files>
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-cpp-format: clang-format is missing (apt-get install clang-format)" >&2
  exit 1
fi
find apps/desktop \( -name '*.cpp' -o -name '*.hpp' \) -print0 | xargs -0 clang-format --dry-run --Werror
