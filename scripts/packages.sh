# Sourced by the scripts: installs the Debian packages that are missing, with one
# `apt-get update` only when something has to be installed, and the Node.js that the end-to-end
# tests' browser driver runs on; then checks that the commands the script will run are there.

# The file system tools live in /usr/sbin, which Debian leaves out of a user's PATH.
case ":$PATH:" in
  *:/usr/sbin:*) ;;
  *) PATH="$PATH:/usr/sbin:/sbin" ;;
esac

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

# The Debian package of each command that the scripts and tests run, for require_commands.
# Commands of the packages every Debian system has (sed, awk, tar, flock, cmp, apt-get, ...) are
# not listed.
declare -gA COMMAND_PACKAGE=(
  [g++]=g++
  [cmake]=cmake
  [ninja]=ninja-build
  [pkg-config]=pkg-config
  [curl]=curl
  [ss]=iproute2
  [python3]=python3
  [Xvfb]=xvfb
  [xvfb-run]=xvfb
  [xauth]=xauth
  [import]=imagemagick
  [convert]=imagemagick
  [xwininfo]=x11-utils
  [xprop]=x11-utils
  [trayer]=trayer
  [xdotool]=xdotool
  [chromium]=chromium
  [zbarimg]=zbar-tools
  [node]=nodejs
  [npm]=npm
  [mkfs.vfat]=dosfstools
  [mkfs.fat]=dosfstools
  [mkfs.exfat]=exfatprogs
  [mmd]=mtools
  [mcopy]=mtools
  [fusefat]=fusefat
  [mount.exfat-fuse]=exfat-fuse
  [fusermount3]=fuse3
  [fusermount]=fuse3
  [losetup]=mount
  [umount]=mount
  [x86_64-w64-mingw32-gcc-posix]=gcc-mingw-w64-x86-64-posix
  [x86_64-w64-mingw32-g++-posix]=g++-mingw-w64-x86-64-posix
  [x86_64-w64-mingw32-windres]=binutils-mingw-w64-x86-64
  [wine]=wine
  [wineboot]=wine
  [dpkg-source]=dpkg-dev
  [clang++]=clang
  [valgrind]=valgrind
  [strace]=strace
  [nginx]=nginx
  [lighttpd]=lighttpd
  [busybox]=busybox
  [ab]=apache2-utils
  [wrk]=wrk
  [git]=git
  [ip]=iproute2
  [tc]=iproute2
  [taskset]=util-linux
)

# Stops the script when a command named is not on the PATH, with one line for each missing
# command that names its Debian package. A command missing from COMMAND_PACKAGE is the
# script's own fault and stops it too.
require_commands() {
  local name absent=0
  for name in "$@"; do
    if [ -z "${COMMAND_PACKAGE[$name]:-}" ]; then
      echo "require_commands: no Debian package listed for $name" >&2
      exit 1
    fi
    if ! command -v "$name" >/dev/null; then
      echo "missing command: $name (Debian package: ${COMMAND_PACKAGE[$name]})" >&2
      absent=1
    fi
  done
  [ "$absent" -eq 0 ] || exit 1
}

# What building the program and its tests needs; the share window draws its QR code with
# libqrencode, found through pkg-config.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev
                libqrencode-dev)
BUILD_COMMANDS=(g++ cmake ninja pkg-config)

# What the tests need besides the build: curl fetches a document through the server; the window's
# end-to-end tests run under a virtual display (xvfb-run needs xauth, which xvfb only recommends;
# xwininfo and xprop of x11-utils read its windows) and take screenshots with ImageMagick;
# trayer hosts the notification-area icon there, xdotool clicks it, and Chromium is the browser
# that sends the welcome page's form (driven from Node.js, see ensure_node); zbarimg of
# zbar-tools reads the share window's QR code back from a screenshot; the stress tests' clients
# are Python. The disk tests make FAT and exFAT images (dosfstools, exfatprogs), fill them
# (mtools) and mount them through FUSE (fusefat, exfat-fuse, fuse3's fusermount); the exFAT
# driver takes only a block device, so its image goes on a loop device (losetup of mount, which
# every Debian system has; named so that a trimmed one is told). The keep-alive test's clients
# are Python's requests (python3-requests), curl, ab (apache2-utils), Node.js and Chromium; ss
# (iproute2) counts their connections.
TEST_PACKAGES=(
  curl xvfb xauth imagemagick x11-utils trayer xdotool chromium zbar-tools python3
  python3-requests apache2-utils iproute2
  dosfstools exfatprogs mtools fusefat exfat-fuse fuse3 mount
)
TEST_COMMANDS=(
  curl Xvfb xvfb-run xauth import convert xwininfo xprop trayer xdotool chromium zbarimg python3
  node npm ab ss
  mkfs.vfat mkfs.fat mkfs.exfat mmd mcopy fusefat mount.exfat-fuse fusermount3 fusermount
  losetup umount
)

# What the Windows build needs: the mingw-w64 cross compiler (POSIX threads), Debian's
# GoogleTest sources that it builds with, wine to run the tests and the program (its package
# wine64 is the loader alone, without the wine and wineboot commands), and Python, which turns
# the window's pictures into the bitmaps and icon of its resource file.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine python3)
WINDOWS_COMMANDS=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix
                  x86_64-w64-mingw32-windres wine wineboot python3)

# What bench/wifi.sh needs besides the build and the browser driver: the peers it loads pages
# from, ip and tc for its network namespace and link, taskset to pin the servers.
WIFI_PACKAGES=(nginx lighttpd iproute2 chromium python3 util-linux git)
WIFI_COMMANDS=(nginx lighttpd ip tc chromium node python3 taskset git)

# What the fuzz targets need: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
FUZZ_COMMANDS=(clang++)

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
