#!/usr/bin/env bash
# Installs what is missing, builds the program (release), puts it beside the sample documents
# in build/site/ and starts it there: it serves the folder that holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
require_commands "${BUILD_COMMANDS[@]}"
cmake --preset release >/dev/null
cmake --build --preset release -j2

stage=build/site
mkdir -p "$stage"
cp -R site/. "$stage/"
cp build/release/taliven "$stage/taliven"
# The first run listens on 8080, which needs no privileges; later runs keep what was saved.
if [ ! -e "$stage/taliven.ini" ]; then
  printf '[Data]\r\nPort=8080\r\n' >"$stage/taliven.ini"
fi
port=$(sed -n 's/^[Pp][Oo][Rr][Tt][[:blank:]]*=[[:blank:]]*\([^[:space:]]*\).*/\1/p' "$stage/taliven.ini" | head -n 1)
echo "Serving $(pwd)/$stage at http://localhost:${port:-80}/ (settings: $stage/taliven.ini)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting without a window (QT_QPA_PLATFORM=offscreen). Ctrl+C ends it."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$stage/taliven"
