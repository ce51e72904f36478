#!/usr/bin/env bash
# Compares the engine (docserve) and the whole program with the servers people would pick
# instead, on loopback, and prints one Markdown table; raw figures go to bench/results/.
#   bench/compare.sh            three runs of everything (under 15 minutes)
#   bench/compare.sh --quick    one shorter run, for development
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" nginx lighttpd busybox apache2-utils wrk curl python3 \
  util-linux procps git
require_commands "${BUILD_COMMANDS[@]}" nginx lighttpd busybox ab wrk curl python3 git

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target docserve taliven bare_sender

# Every client and every held connection takes a descriptor on each side.
ulimit -Hn 65536 2>/dev/null || true
ulimit -n "$(ulimit -Hn)"

exec python3 bench/compare.py --build build/release "$@"
