#!/bin/sh
# Installs the Debian packages that building (with "test", testing; with "package",
# making the Debian package; with "web", the browser build and its tests; with "windows",
# cross-building for Windows and testing that under wine) needs.
# Runs apt-get as root, through sudo when started by a normal user.
set -e
# stb: the screenshots' PNG writer and the embedded pictures' decoder; zlib: the asset
# generator packs the pictures.
packages="cmake g++ make libsdl2-dev libstb-dev zlib1g-dev"
# The world board's client: libcurl (Linux), nlohmann/json (every build reads the answers).
packages="$packages libcurl4-openssl-dev nlohmann-json3-dev"
if [ "$1" = "test" ]; then
  packages="$packages libgtest-dev xvfb xauth xdotool imagemagick x11-utils openbox"
  packages="$packages desktop-file-utils appstream man-db"
  packages="$packages python3 gdb stress"  # e2e.realgame: a player of the real game, a busy machine
  packages="$packages sway grim wtype jq"  # the game under Wayland
  packages="$packages postgresql curl openssl"  # the world board's end-to-end tests
fi
if [ "$1" = "test" ] || [ "$1" = "board" ]; then
  # The world board server and its tests: Boost.Beast, libpqxx, PostgreSQL, OpenSSL's
  # SHA-256; curl and python3 drive it; wrk and chromium measure and look at it.
  packages="$packages libboost1.81-dev libpqxx-dev libssl-dev postgresql curl python3 util-linux"
fi
if [ "$1" = "test" ]; then
  packages="$packages wrk chromium"
fi
if [ "$1" = "package" ]; then
  packages="$packages dpkg-dev file lintian libboost1.81-dev libpqxx-dev libssl-dev"
fi
if [ "$1" = "web" ]; then
  # SDL2 is compiled from Debian's source package (dpkg-source); node comes with emscripten.
  packages="$packages dpkg-dev emscripten chromium brotli"
  command -v npm >/dev/null 2>&1 || packages="$packages npm"
fi
recommends=""
if [ "$1" = "windows" ]; then
  # g++ builds the asset generator, which runs on this machine.
  packages="cmake make g++ zlib1g-dev g++-mingw-w64-x86-64 wine wine64 dpkg-dev googletest zip libstb-dev nlohmann-json3-dev"
  packages="$packages xvfb xauth xdotool imagemagick x11-utils"
  recommends="--no-install-recommends"
fi
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $recommends $missing
