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
# Wine takes its ANSI code page from the locale's name: C.UTF-8 (on every Debian) gives 1252, as
# on most Windows machines, whatever the caller's locale, so that UTF-8 handed to an ANSI call
# shows in the tests as the wrong letters it would be there; its UTF-8 keeps the Linux names of
# files whole.
export LC_ALL=C.UTF-8
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$prefix.lock"
fi
exec wine "$@"
