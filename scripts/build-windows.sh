#!/usr/bin/env bash
# Builds the Windows programs with the mingw-w64 cross compiler: build/windows/taliven.exe and
# build/windows/tools/docserve/docserve.exe, each one static file. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake ninja-build "${WINDOWS_PACKAGES[@]}"
require_commands cmake ninja "${WINDOWS_COMMANDS[@]}"
# The share window's code picture needs the QR library built for Windows; without it the window
# shows the address in words only.
scripts/qrencode-windows.sh || echo "warning: no QR library for Windows; building without it" >&2
cmake --preset windows >/dev/null
cmake --build --preset windows
