#!/usr/bin/env bash
# Checks the mingw build of the QR code library against Debian's Linux one: the same program,
# built for both, encodes the same texts; under wine the Windows one must print the same version,
# width and modules. The texts reach small, middle (version blocks) and large codes (many
# interleaved error-correction blocks). Prints the differences and "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine
require_commands "${BUILD_COMMANDS[@]}" x86_64-w64-mingw32-g++-posix wine
scripts/qrencode-windows.sh

out=build/qrencode-check
cmake -S tests/qrencode-windows -B "$out/linux" -G Ninja >/dev/null
cmake --build "$out/linux" -j2 >/dev/null
cmake -S tests/qrencode-windows -B "$out/windows" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
  -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix >/dev/null
cmake --build "$out/windows" -j2 >/dev/null

long_path=$(printf 'folder%02d/' $(seq 1 12))
long_text=$(printf 'http://192.168.1.5:8080/page%03d.htm ' $(seq 1 30))
texts=("http://192.168.1.5:8080/" "http://192.168.1.5:8080/$long_path" "$long_text")

# A prefix of our own; without Mono and Gecko, whose download a new prefix would wait for.
export WINEPREFIX="$(pwd)/$out/wineprefix" WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
passed=0 failed=0
for text in "${texts[@]}"; do
  "$out/linux/qr_matrix" "$text" >"$out/linux.txt"
  wine "$out/windows/qr_matrix.exe" "$text" | tr -d '\r' >"$out/windows.txt"
  if diff -u "$out/linux.txt" "$out/windows.txt"; then
    passed=$((passed + 1))
    echo "same code: $(sed -n 2p "$out/windows.txt") ($(sed -n 1p "$out/windows.txt")), ${#text} bytes"
  else
    failed=$((failed + 1))
    echo "different code for: $text"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
