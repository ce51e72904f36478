#!/usr/bin/env bash
# Builds the QR code library for the Windows target from Debian's own qrencode source package
# (the release the Linux build links), with the mingw compiler, into
# build/windows-deps/qrencode/{include/qrencode.h,lib/libqrencode.a,COPYING}.
# Does nothing when that build is there for the same source version and the same recipe.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

deps=build/windows-deps
prefix=$deps/qrencode
sources=$deps/src
recipe=(cmake/qrencode/CMakeLists.txt scripts/qrencode-windows.sh)

ensure_packages gcc-mingw-w64-x86-64-posix cmake ninja-build
ensure_deb_src qrencode
require_commands x86_64-w64-mingw32-gcc-posix cmake ninja dpkg-source

# The version apt would fetch, read from the name of its .dsc (an epoch is not in file names).
dsc=$(apt-get source -qq --print-uris qrencode | sed -n "s/^'[^']*' \(qrencode_[^ ]*\.dsc\) .*/\1/p")
version=${dsc#qrencode_}
version=${version%.dsc}
upstream=${version%-*}
if [ -z "$dsc" ] || [ "$upstream" = "$version" ]; then
  echo "apt offers no qrencode source package" >&2
  exit 1
fi
stamp="qrencode $version, recipe $(cat "${recipe[@]}" | sha256sum | cut -d' ' -f1)"
if [ -f "$prefix/lib/libqrencode.a" ] && [ -f "$prefix/include/qrencode.h" ] &&
  [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "qrencode for Windows is up to date ($version): $prefix"
  exit 0
fi

# Unpacks the sources afresh: through dpkg-source when apt fetched the whole package (Debian's
# patches applied); otherwise from the upstream tarball alone, checked against the .dsc's sum.
unpack_sources() {
  local dir=$1 tarball sum
  rm -rf "$dir"
  mkdir -p "$dir"
  if (cd "$dir" && apt-get source -qq qrencode); then
    return 0
  fi
  tarball=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(qrencode_[^ ]*\.orig\.tar\.[a-z0-9]*\)$/\1/p' "$dir/$dsc")
  sum=$(sed -n "s/^ \([0-9a-f]\{64\}\) [0-9]* $tarball\$/\1/p" "$dir/$dsc")
  if [ -z "$tarball" ] || ! echo "$sum  $dir/$tarball" | sha256sum --check --quiet; then
    echo "Neither the whole qrencode $version source package nor its upstream tarball could be had" >&2
    return 1
  fi
  echo "Debian's part of qrencode $version could not be fetched; building the upstream sources" \
    "that its .dsc names (sha256 checked), without Debian's patches" >&2
  tar -xf "$dir/$tarball" -C "$dir"
}

unpack_sources "$sources/$version"
build=$deps/qrencode-build
rm -rf "$build" "$prefix"
cmake -S cmake/qrencode -B "$build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_INSTALL_PREFIX="$(pwd)/$prefix" \
  -DQRENCODE_SOURCE_DIR="$(pwd)/$sources/$version/qrencode-$upstream" -DQRENCODE_VERSION="$upstream" \
  >/dev/null
cmake --build "$build" -j2
cmake --install "$build" >/dev/null
echo "$stamp" >"$prefix/.stamp"
echo "Built qrencode $version for Windows: $prefix"
