#!/bin/sh
# Builds SDL2 for the browser (emscripten) from Debian's source package, once, into the
# cache; prints the folder it installed to (include/SDL2, lib/libSDL2.a and a CMake package
# file, so that find_package(SDL2) finds it through SDL2_DIR=<folder>/lib/cmake/SDL2).
#
# SDL's own configure is not run: its emscripten configuration header lists what the
# browser has, and the sources below are the ones that header switches on (video, audio,
# joysticks through the browser's gamepads, timers, the OpenGL ES 2 and software renderers).
#
#   WALZENRITT_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt)
#
# With "node": a second build with SDL's dummy video driver besides, for the tools that run
# the game headless under node (tests/crossbuild), kept in a folder of its own.
set -e
variant=""; extra=""; defines=""
if [ "$1" = node ]; then
  variant="-node"; extra="video/dummy/*.c"; defines="-DSDL_VIDEO_DRIVER_DUMMY=1"
fi
here=$(cd "$(dirname "$0")" && pwd)
cache=${WALZENRITT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt}
src=$(sh "$here/sdl2_source.sh")

version=$(sed -n 's/^#define SDL_\(MAJOR_VERSION\|MINOR_VERSION\|PATCHLEVEL\) *\([0-9]*\).*/\2/p' \
  "$src/include/SDL_version.h" | paste -sd. -)
emcc_version=$(emcc -dumpversion 2>/dev/null || echo unknown)
out=$cache/sdl2-emscripten$variant-$version-emcc$emcc_version
if [ -f "$out/built" ]; then
  echo "$out"
  exit 0
fi

# Debian's node does not find Debian's JavaScript modules (acorn) without this.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

rm -rf "$out"
mkdir -p "$out/obj" "$out/include/SDL2" "$out/lib/cmake/SDL2"
cd "$src/src"
files="*.c atomic/*.c audio/*.c audio/dummy/*.c audio/disk/*.c audio/emscripten/*.c
  cpuinfo/*.c dynapi/*.c events/*.c file/*.c filesystem/emscripten/*.c
  haptic/*.c haptic/dummy/*.c hidapi/SDL_hidapi.c joystick/*.c joystick/emscripten/*.c
  loadso/dlopen/*.c locale/*.c locale/emscripten/*.c misc/*.c misc/emscripten/*.c
  power/*.c power/emscripten/*.c render/*.c render/software/*.c render/opengles2/*.c
  sensor/*.c sensor/dummy/*.c stdlib/*.c thread/*.c thread/generic/*.c timer/*.c
  timer/unix/*.c video/*.c video/yuv2rgb/*.c video/emscripten/*.c $extra"
list=$(for f in $files; do echo "$f"; done)
count=$(echo "$list" | wc -l)
echo "sdl2_build_web.sh: compiling $count files of SDL $version for the browser" >&2

# Two at a time (the machines are shared); each object named after its path.
echo "$list" | while read -r f; do
  echo "$f $out/obj/$(echo "$f" | tr / _ | sed 's/\.c$/.o/')"
done | xargs -P 2 -n 2 sh -c \
  'emcc -O2 '"$defines"' -I"'"$src"'/include" -I"'"$src"'/src" -w -c "$0" -o "$1" ||
   { echo "failed: $0" >&2; exit 255; }'
emar rcs "$out/lib/libSDL2.a" "$out"/obj/*.o
rm -rf "$out/obj"
cp "$src"/include/*.h "$out/include/SDL2/"

cat > "$out/lib/cmake/SDL2/SDL2Config.cmake" <<EOF
# SDL2 $version for emscripten, built by tools/sdl2_build_web.sh
set(SDL2_VERSION $version)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES
    IMPORTED_LOCATION "$out/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "$out/include/SDL2")
endif()
set(SDL2_FOUND TRUE)
EOF
cat > "$out/lib/cmake/SDL2/SDL2ConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION $version)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
EOF
touch "$out/built"
echo "$out"
