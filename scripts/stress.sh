#!/usr/bin/env bash
# Runs the fault and load tests at full size, by hand (minutes, not CI's few seconds each):
#   scripts/stress.sh [STEP...]
# STEP is churn, idle, exhaust, stall, bad-input, settings-kill, program or valgrind; all of
# them when none is given. "program" runs churn, forms and bad input against the whole program,
# when it has been built. Figures are printed; the first failure stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" python3 valgrind
require_commands "${BUILD_COMMANDS[@]}" python3 valgrind

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(churn idle exhaust stall bad-input settings-kill program valgrind)

cmake --preset release >/dev/null
cmake --build --preset release -j2
# One scenario; a scenario that skips itself (status 77) does not end the run.
stress() {
  local status=0
  python3 tests/stress/stress.py "$@" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
}
docserve=(--server build/release/tools/docserve/docserve)
program=(--program build/release/taliven)

for step in "${steps[@]}"; do
  echo "=== $step ==="
  case "$step" in
    churn) stress churn "${docserve[@]}" --requests 1000000 --clients 50 --rss-growth-kib 4096 ;;
    idle) stress idle "${docserve[@]}" --idle 10000 --slow 20 --seconds 30 ;;
    exhaust) stress exhaust "${docserve[@]}" --attempts 1000 --quiet 5 ;;
    stall) stress stall "${docserve[@]}" --requests 5000 ;;
    bad-input) stress bad-input "${docserve[@]}" ;;
    settings-kill)
      stress settings-kill --writer build/release/tests/stress/settings_writer --kills 100
      ;;
    program)
      if [ ! -x build/release/taliven ]; then
        echo "skipped: the program is not built"
        continue
      fi
      stress churn "${program[@]}" --requests 1000000 --clients 50 --rss-growth-kib 4096
      stress forms "${program[@]}" --posts 1000 --clients 50
      stress bad-input "${program[@]}"
      ;;
    valgrind)
      cmake --preset debug >/dev/null
      cmake --build --preset debug -j2 --target engine_tests
      valgrind --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=1 \
        build/debug/tests/engine/engine_tests
      ;;
    *)
      echo "unknown step: $step" >&2
      exit 2
      ;;
  esac
done
