#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]: runs a Windows test program under wine64 in a wine
# prefix of its own, made once (wineboot -i) under a lock so that parallel tests share it.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
# Without these a new prefix waits for Mono and Gecko downloads it does not need.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$prefix.lock"
fi
exec wine "$@"
