#!/usr/bin/env bash
# docserve serves a folder to curl and ends cleanly on SIGTERM.
# Usage: docserve_test.sh PATH-TO-DOCSERVE
set -euo pipefail
docserve="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/site"
printf '<p>home</p>' >"$work/site/index.htm"
head -c 100000 /dev/urandom >"$work/site/data.bin"

# Its first line names the port it listens on.
exec 3< <(exec "$docserve" "$work/site" 0 2>&1)
pid=$!
line=""
read -r -t 10 line <&3 || true
port="${line##*port }"
[[ "$port" =~ ^[0-9]+$ ]] || { echo "docserve did not start: $line"; exit 1; }

curl --silent --fail --max-time 10 -o "$work/index" "http://127.0.0.1:$port/"
cmp "$work/index" "$work/site/index.htm"
curl --silent --fail --max-time 10 -o "$work/data" "http://127.0.0.1:$port/data.bin"
cmp "$work/data" "$work/site/data.bin"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "docserve ended with status $status"; exit 1; }
echo "docserve served and stopped"
