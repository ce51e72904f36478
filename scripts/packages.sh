# Sourced by the scripts: installs the Debian packages that are missing, with one
# `apt-get update` only when something has to be installed, and the Node.js that the end-to-end
# tests' browser driver runs on.

# Installs the Debian packages named; the package lists are fetched once per script.
apt_install() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: $*"
  if [ -z "${apt_lists_fetched:-}" ]; then
    $sudo apt-get update -qq
    apt_lists_fetched=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  apt_install "${missing[@]}"
}

# What building the program and its tests needs; the share window draws its QR code with
# libqrencode, found through pkg-config.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev
                libqrencode-dev)

# What the tests need besides the build: curl fetches a document through the server; the window's
# end-to-end tests run under a virtual display (xwininfo and xprop of x11-utils read its windows)
# and take screenshots with ImageMagick; trayer hosts the notification-area icon there, xdotool
# clicks it, and Chromium is the browser that sends the welcome page's form (driven from
# Node.js, see ensure_node); zbarimg of zbar-tools reads the share window's QR code back
# from a screenshot; the stress tests' clients are Python.
TEST_PACKAGES=(curl xvfb imagemagick x11-utils trayer xdotool chromium zbar-tools python3)

# What the Windows build needs: the mingw-w64 cross compiler (POSIX threads), Debian's
# GoogleTest sources that it builds with, wine64 to run the tests and the program, and Python,
# which turns the window's pictures into the bitmaps and icon of its resource file.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64 python3)

# What the fuzz targets need: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# The disk tests also attach their exFAT image to a loop device and unmount with losetup and
# umount of Debian's mount (required on every Debian system; named so that a trimmed one is
# told).
TEST_PACKAGES+=(mount)

# The browser driver's npm project, wherever the sourcing script runs from.
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e" && pwd)"

# The major version of the `node` on the PATH; nothing when there is none.
node_major() {
  local version
  version=$(node --version 2>/dev/null) || return 0
  version=${version#v}
  echo "${version%%.*}"
}

# Node.js and npm for the browser driver, decided by `node --version` and not by which packages
# are installed: a new enough Node.js from elsewhere is used as it is (Debian's npm package may
# conflict with it). Debian's nodejs comes only when node is missing or older than the oldest
# major version the locked playwright-core declares in its engines field; Debian's npm only
# when there is no npm, as Debian's nodejs comes without one.
ensure_node() {
  local needed have
  needed=$(sed -n 's/^ *"node": *">= *\([0-9][0-9]*\).*/\1/p' "$E2E_DIR/package-lock.json" | head -n 1)
  if [ -z "$needed" ]; then
    echo "No Node.js version found in the engines of $E2E_DIR/package-lock.json" >&2
    return 1
  fi
  have=$(node_major)
  if [ -z "$have" ] || [ "$have" -lt "$needed" ]; then
    apt_install nodejs
    have=$(node_major)
    if [ -z "$have" ] || [ "$have" -lt "$needed" ]; then
      echo "The browser driver needs Node.js $needed or later; node is $(node --version 2>/dev/null || echo missing)" >&2
      return 1
    fi
  fi
  command -v npm >/dev/null || apt_install npm
}

# The browser driver at the versions of its lock file; installed again when the lock file is
# newer than what `npm ci` last installed (npm writes node_modules/.package-lock.json).
ensure_browser_driver() {
  ensure_node || return 1
  if [ ! "$E2E_DIR/node_modules/.package-lock.json" -nt "$E2E_DIR/package-lock.json" ]; then
    (cd "$E2E_DIR" && npm ci --no-audit --no-fund)
  fi
}

# Debian's own source packages, for the libraries the Windows build compiles itself with mingw
# (Debian ships no mingw build of them). The source list is a file of ours, written once, for the
# mirror, release and component of the machine's binary packages, so that the sources match what
# the Linux build links; none when apt already knows the package's sources from elsewhere. The
# lists are fetched again only when apt knows no source of the package.
DEB_SRC_LIST=/etc/apt/sources.list.d/taliven-deb-src.sources

# The first URI that apt fetches this release's main binary packages from, in either format of
# apt's source files; nothing when there is none.
debian_binary_uri() {
  local release=$1 file deb822=() one_line=()
  for file in /etc/apt/sources.list.d/*.sources; do [ -f "$file" ] && deb822+=("$file"); done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && one_line+=("$file")
  done
  {
    awk -v release="$release" 'BEGIN { RS = "" } {
        types = uris = suites = components = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          value = lines[i]
          sub(/^[A-Za-z-]+:[ \t]*/, "", value)
          if (lines[i] ~ /^Types:/) types = " " value " "
          if (lines[i] ~ /^URIs:/) uris = value
          if (lines[i] ~ /^Suites:/) suites = " " value " "
          if (lines[i] ~ /^Components:/) components = " " value " "
        }
        if (types ~ / deb / && suites ~ (" " release " ") && components ~ / main /) {
          split(uris, first, " ")
          print first[1]
        }
      }' "${deb822[@]}" /dev/null
    sed -e 's/\[[^]]*\]//' "${one_line[@]}" /dev/null |
      awk -v release="$release" '$1 == "deb" && $3 == release && / main( |$)/ { print $2 }'
  } | sed -n 1p
}

ensure_deb_src() {
  local source_package=$1 sudo="" release uri
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  ensure_packages dpkg-dev || return 1
  apt-cache showsrc "$source_package" 2>/dev/null | grep -q '^Package:' && return 0
  if [ ! -f "$DEB_SRC_LIST" ]; then
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    uri=$(debian_binary_uri "$release")
    if [ -z "$uri" ]; then
      echo "No apt source of Debian ${release:-?} main to add its sources for" >&2
      return 1
    fi
    echo "Adding Debian's $release sources from $uri: $DEB_SRC_LIST"
    printf '%s\n' 'Types: deb-src' "URIs: $uri" "Suites: $release" 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $sudo tee "$DEB_SRC_LIST" >/dev/null
  fi
  $sudo apt-get update -qq
}
