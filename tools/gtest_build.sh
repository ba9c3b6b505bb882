#!/bin/sh
# Builds GoogleTest for another target from the sources Debian's googletest package ships
# (/usr/src/googletest), once; prints the install prefix, whose lib/cmake/GTest is the
# package for find_package(GTest).
#
#   tools/gtest_build.sh windows    64-bit Windows, with mingw-w64
#
# Kept in the cache by target and package version. WALZENRITT_CACHE as for
# tools/sdl2_source.sh.
set -e
target=$1
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${WALZENRITT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt}
src=/usr/src/googletest
. "$here/tools/cache_build.sh"
version=$(dpkg-query -W -f '${Version}' googletest 2>/dev/null) || {
  echo "gtest_build.sh: the googletest package is missing" >&2
  exit 1
}
case "$target" in
  windows) toolchain="-DCMAKE_TOOLCHAIN_FILE=$here/cmake/mingw-w64.cmake" ;;
  *)
    echo "usage: gtest_build.sh windows" >&2
    exit 2
    ;;
esac
prefix=$cache/gtest-$target-$version
if [ -f "$prefix/built" ]; then
  echo "$prefix"
  exit 0
fi
# shellcheck disable=SC2086
cache_build "$prefix" "$src" $toolchain -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON
