#!/bin/sh
# Builds the Debian package build/package/walzenritt_<version>_<arch>.deb with Debian's
# hardening flags and checks it with lintian: no errors allowed.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
rm -f build/package/walzenritt_*.deb
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build build/package -j"$(nproc)"
(cd build/package && cpack -G DEB)
deb=$(ls build/package/walzenritt_*.deb)
lintian --fail-on error "$deb"
echo "$deb"
