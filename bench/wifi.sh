#!/usr/bin/env bash
# Page loads over a Wi-Fi-like link: headless Chromium in a network namespace of its own loads a
# page of 60 pictures and a gallery of 200 thumbnails from nginx, lighttpd, docserve and the
# program on the host's end of the link, and prints the median load times and the connections
# each load opened as one Markdown table; raw figures go to bench/results/.
# The link delays every packet 10 ms +- 1 ms each way without reordering and carries at most
# 50 Mbit/s each way: netem where the kernel has it, else bench/WifiLink.cpp between two TUN
# devices. Needs root; exits 77 when it cannot make the namespace or the devices.
#   bench/wifi.sh        7 loads of each page from each server, interleaved (about 5 minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${WIFI_PACKAGES[@]}"
ensure_browser_driver
require_commands "${BUILD_COMMANDS[@]}" "${WIFI_COMMANDS[@]}"

if [ "$(id -u)" -ne 0 ]; then
  echo "wifi.sh: needs root to make its network namespace and devices" >&2
  exit 77
fi

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target docserve taliven wifi_link

NS="taliven-wifi-$$" HOST_DEV="twh$$" PEER_DEV="twp$$"
HOST_ADDR=10.77.0.1 PEER_ADDR=10.77.0.2
DELAY_MS=10 JITTER_MS=1 MBIT_S=50
control=$(mktemp -d)
link_pid="" loads_pid=""

# The loads stop their servers and browser when told to end; the namespace takes its end of the
# link with it; the host's end goes by name, the link program by its PID.
cleanup() {
  local pid
  for pid in $loads_pid $link_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  ip netns del "$NS" 2>/dev/null || true
  ip link del "$HOST_DEV" 2>/dev/null || true
  rm -rf "$control"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! ip netns add "$NS"; then
  echo "wifi.sh: cannot make a network namespace" >&2
  exit 77
fi
ip -n "$NS" link set lo up

# netem delays what each end of a veth pair sends; with a rate set it keeps the packets' order.
netem="delay ${DELAY_MS}ms ${JITTER_MS}ms rate ${MBIT_S}mbit limit 1000"
if ip link add "$HOST_DEV" type veth peer name "$PEER_DEV" netns "$NS" 2>/dev/null &&
  tc qdisc add dev "$HOST_DEV" root netem $netem 2>/dev/null &&
  tc -n "$NS" qdisc add dev "$PEER_DEV" root netem $netem; then
  describe="netem on a veth pair"
  link_args=()
else
  ip link del "$HOST_DEV" 2>/dev/null || true
  # The link program answers its control pipes; both stay open here so that it never sees their
  # end before this script's.
  mkfifo "$control/in" "$control/out"
  exec 3<>"$control/in" 4<>"$control/out"
  build/release/bench/wifi_link "$HOST_DEV" "$PEER_DEV" "$DELAY_MS" "$JITTER_MS" "$MBIT_S" \
    <&3 >&4 &
  link_pid=$!
  if ! read -r -t 10 -u 4 ready || [ "$ready" != ready ]; then
    echo "wifi.sh: cannot make the TUN devices of the link" >&2
    exit 77
  fi
  ip link set "$PEER_DEV" netns "$NS"
  describe="the link program between two TUN devices"
  link_args=(--link "$control")
fi
ip addr add "$HOST_ADDR" peer "$PEER_ADDR" dev "$HOST_DEV"
ip link set "$HOST_DEV" up
ip -n "$NS" addr add "$PEER_ADDR" peer "$HOST_ADDR" dev "$PEER_DEV"
ip -n "$NS" link set "$PEER_DEV" up

describe="$describe, $((2 * DELAY_MS)) ms round trip +- $JITTER_MS ms each way, $MBIT_S Mbit/s each way"
# In the background, so that a signal to this script ends the loads at once (see cleanup).
python3 bench/wifi.py --build build/release --netns "$NS" --addr "$HOST_ADDR" \
  --describe "$describe" "${link_args[@]}" "$@" &
loads_pid=$!
status=0
wait "$loads_pid" || status=$?
loads_pid=""
exit "$status"
