# Sourced by the scripts: installs the Debian packages that are missing, with one
# `apt-get update` only when something has to be installed.

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the program and its tests needs; the share window draws its QR code with
# libqrencode, found through pkg-config.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev
                libqrencode-dev)

# What the tests need besides the build: curl fetches a document through the server; the window's
# end-to-end tests run under a virtual display (xwininfo and xprop of x11-utils read its windows)
# and take screenshots with ImageMagick; trayer hosts the notification-area icon there, xdotool
# clicks it, and Chromium is the browser that sends the welcome page's form (driven from
# Node.js, which the machine has); zbarimg of zbar-tools reads the share window's QR code back
# from a screenshot; the stress tests' clients are Python.
TEST_PACKAGES=(curl xvfb imagemagick x11-utils trayer xdotool chromium zbar-tools python3)

# What the fuzz targets need: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
