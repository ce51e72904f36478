#!/usr/bin/env bash
# Builds and runs one fuzz target for a number of seconds: scripts/fuzz.sh TARGET SECONDS
# TARGET is request, recorder, url or settings (fuzz/<Name>Fuzzer.cpp). The run starts from the committed
# seeds in fuzz/corpus/TARGET and keeps what it finds in build/fuzz/corpus/TARGET; a crashing
# input is left in build/fuzz/artifacts/TARGET and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
target="$1"
seconds="$2"
options=()
case "$target" in
  request | url) dict=fuzz/http.dict ;;
  recorder)
    dict=fuzz/recorder.dict
    # The toolkit's caches change with every input, which makes libFuzzer look for leaks after
    # each one at a fortieth of the speed; the leaks of the window are the sanitizer tests'.
    options=(-detect_leaks=0)
    ;;
  settings) dict=fuzz/settings.dict ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
require_commands "${BUILD_COMMANDS[@]}" "${FUZZ_COMMANDS[@]}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "fuzz_$target"

work="build/fuzz/corpus/$target"
artifacts="build/fuzz/artifacts/$target"
mkdir -p "$work" "$artifacts"
for seed in "fuzz/corpus/$target"/*; do
  [ -e "$work/${seed##*/}" ] || cp "$seed" "$work/"
done
"build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1 "${options[@]}" "$work"
