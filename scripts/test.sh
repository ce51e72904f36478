#!/usr/bin/env bash
# Installs what is missing, builds every preset that CI checks and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" \
  "${WINDOWS_PACKAGES[@]}"
ensure_browser_driver
require_commands "${BUILD_COMMANDS[@]}" "${TEST_COMMANDS[@]}" "${FUZZ_COMMANDS[@]}" \
  "${WINDOWS_COMMANDS[@]}"

for preset in release asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --output-on-failure
done

# The Windows build, its platform, engine and window tests under wine, and the program end to
# end under wine on a virtual display.
echo "=== windows ==="
scripts/build-windows.sh
ctest --preset windows --output-on-failure

# A short run of each fuzz target from its seeds (scripts/fuzz.sh runs one for longer).
echo "=== fuzz ==="
mkdir -p build/fuzz
for target in request recorder url settings; do
  log="build/fuzz/smoke-$target.log"
  if ! scripts/fuzz.sh "$target" 30 >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $target failed (log: $log)"
    exit 1
  fi
  echo "$target: $(grep -a -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' ')"
done
