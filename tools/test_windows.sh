#!/bin/sh
# The Windows part of the tests: installs what is missing, builds SDL2 and GoogleTest for
# Windows once (cached), cross-builds the game and its tests with mingw-w64 and runs them
# under wine: the unit tests that need no POSIX system, and the executable itself played
# in an X server of its own (tests/e2e/windows.sh).
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh windows
sdl=$(sh tools/sdl2_build.sh windows)
gtest=$(sh tools/gtest_build.sh windows)
build=build/windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DWALZENRITT_LINUX_BUILD="$PWD/build/test" >/dev/null
# The build's own wine prefix (cmake/windows.cmake), with its server kept running for the
# whole run, so that each of the many wine starts is quicker; ended with the run (the
# end-to-end test may have ended it already), keeping the run's exit code.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'code=$?; wineserver -k 2>/dev/null || true; exit $code' EXIT
# Makes the prefix the first time, and starts wine's services, which inherit the output of
# the session's first program: here a file, never a pipe that CTest reads a test from.
wineboot -i >"$build/wineboot.log" 2>&1
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j2)

# The zip builds without wine: every wine on PATH is one that fails and leaves a mark, in a
# build folder of its own (configured without the real wine).
nowine="$PWD/$build/nowine"
rm -rf "$nowine/bin" "$nowine/called" && mkdir -p "$nowine/bin"
for w in wine wine64 wineserver wineboot; do
  printf '#!/bin/sh\necho "$0 $*" >>"%s/called"\nexit 127\n' "$nowine" >"$nowine/bin/$w"
  chmod +x "$nowine/bin/$w"
done
PATH="$nowine/bin:$PATH" WALZENRITT_ZIP_BUILD="$build/nowine/build" sh tools/package-windows.sh \
  >"$nowine/package.log" 2>&1 || {
  tail -30 "$nowine/package.log" >&2
  echo "test_windows.sh: the zip does not build without wine (log: $nowine/package.log)" >&2
  exit 1
}
zip=$(tail -1 "$nowine/package.log")
if [ -e "$nowine/called" ]; then
  echo "test_windows.sh: building the zip ran wine: $(cat "$nowine/called")" >&2
  exit 1
fi
[ -s "$zip" ] || { echo "test_windows.sh: no zip at $zip" >&2; exit 1; }
echo "the zip builds without wine: $zip"
