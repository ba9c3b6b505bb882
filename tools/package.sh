#!/bin/sh
# Builds the Debian packages build/package/walzenritt_<version>_<arch>.deb (the game) and
# build/package/walzenritt-board_<version>_<arch>.deb (the world board server) with Debian's
# hardening flags and checks them with lintian: no errors allowed.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
rm -f build/package/walzenritt_*.deb build/package/walzenritt-board_*.deb
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build build/package -j"$(nproc)"
(cd build/package && cpack -G DEB)
deb=$(ls build/package/walzenritt_*.deb)
lintian --fail-on error "$deb"
# The board: the install component "board" alone, by its own CPack settings.
(cd build/package && cpack --config CPackBoardConfig.cmake)
board=$(ls build/package/walzenritt-board_*.deb)
lintian --fail-on error "$board"
echo "$deb"
echo "$board"
