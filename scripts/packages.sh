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
