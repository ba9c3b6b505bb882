#!/bin/sh
# One game, three builds, one result (tests/crossbuild/crosscheck.sh): the bot's games recorded
# by the Linux, the Windows (under wine) and the browser build (WebAssembly under node), each
# file verified by the walzenritt-verify of all three. Runs after tools/test.sh's Linux part
# and tools/test_windows.sh (it takes their builds, build/test and build/windows, and builds
# what they lack); builds the browser's tools itself into build/web-node, with SDL2 for
# emscripten built once with its dummy video driver (tools/sdl2_build_web.sh node).
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh test
sh tools/deps.sh web
sh tools/deps.sh windows
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=$(nproc); [ "$jobs" -gt 2 ] && jobs=2

# Linux
[ -f build/test/CMakeCache.txt ] ||
  cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test --target walzenritt_botgame walzenritt-verify -j"$jobs"

# Windows
sdl=$(sh tools/sdl2_build.sh windows)
gtest=$(sh tools/gtest_build.sh windows)
[ -f build/windows/CMakeCache.txt ] ||
  cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'code=$?; wineserver -k 2>/dev/null || true; exit $code' EXIT
wineboot -i >build/windows/wineboot.log 2>&1
cmake --build build/windows --target walzenritt_botgame walzenritt-verify -j"$jobs"

# The browser's WebAssembly, under node
sdl=$(sh tools/sdl2_build_web.sh node)
emcmake cmake -S . -B build/web-node -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF \
  -DWALZENRITT_BOTGAME=ON -DSDL2_DIR="$sdl/lib/cmake/SDL2" >build/web-node.log 2>&1 ||
  { cat build/web-node.log >&2; exit 1; }
cmake --build build/web-node --target walzenritt_botgame walzenritt-verify walzenritt_music_check -j"$jobs"

bash tests/crossbuild/crosscheck.sh build/test build/windows build/web-node
