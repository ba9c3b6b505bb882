#!/bin/sh
# Builds SDL2 from Debian's source package (tools/sdl2_source.sh) for another target, once:
# static, with only what the game uses (video, render, audio, events, joystick and game
# controller, timers, threads). Prints the install prefix, whose lib/cmake/SDL2 is the
# package for find_package(SDL2).
#
#   tools/sdl2_build.sh windows     64-bit Windows, with mingw-w64
#
# The build is kept in the cache by target and SDL version; a second run prints the prefix
# at once. WALZENRITT_CACHE as for tools/sdl2_source.sh.
set -e
target=$1
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${WALZENRITT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt}
src=$(sh "$here/tools/sdl2_source.sh")
. "$here/tools/cache_build.sh"
# The Debian package's version (2.26.5+dfsg-1): a new revision builds anew.
version=$(sed -n '1s/.*(\(.*\)).*/\1/p' "$src/debian/changelog")

case "$target" in
  windows)
    toolchain="-DCMAKE_TOOLCHAIN_FILE=$here/cmake/mingw-w64.cmake"
    # The Windows backends: windows video with the Direct3D and software renderers,
    # WASAPI and DirectSound, XInput, DirectInput and raw input for controllers.
    options="-DSDL_DIRECTX=ON -DSDL_XINPUT=ON -DSDL_WASAPI=ON -DSDL_RENDER_D3D=ON
      -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF"
    ;;
  *)
    echo "usage: sdl2_build.sh windows" >&2
    exit 2
    ;;
esac

prefix=$cache/sdl2-$target-$version
if [ -f "$prefix/built" ]; then
  echo "$prefix"
  exit 0
fi
# Subsystems the game does not use are left out.
# shellcheck disable=SC2086
cache_build "$prefix" "$src" $toolchain \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_CCACHE=OFF $options
