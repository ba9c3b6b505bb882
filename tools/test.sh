#!/bin/sh
# Installs what is missing, builds everything and runs every test: the Linux build (unit,
# whole-game and end-to-end tests), then the browser build in Chromium, then the Windows
# build under wine, then the three builds' games verified by each other. With --linux, the
# Linux part alone (the quick run for daily work).
set -e
cd "$(dirname "$0")/.."
part=all
[ "$1" = "--linux" ] && part=linux
sh tools/deps.sh test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$(nproc)"
(cd build/test && ctest --output-on-failure -j"$(nproc)")
[ "$part" = linux ] && exit 0
sh tools/test_web.sh
sh tools/test_windows.sh
sh tools/test_crossbuild.sh
