#!/usr/bin/env bash
# Instructions (callgrind) and system calls (strace -c -f) per 1 KiB request and per 1,460-byte
# piece, for docserve and the whole program offscreen; counts, so a busy machine changes nothing.
#   bench/cost.sh [--tool callgrind|strace|both] [--server docserve|taliven|both] [--requests N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" valgrind strace python3
require_commands "${BUILD_COMMANDS[@]}" valgrind strace python3

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target docserve taliven

exec python3 bench/cost.py --build build/release "$@"
