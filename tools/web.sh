#!/bin/sh
# Builds the game for the browser into build/web/ (index.html, walzenritt.js, walzenritt.wasm
# and their gzip and brotli copies) and serves it on this machine; open the printed address.
#
#   sh tools/web.sh            build, then serve (Ctrl+C ends)
#   sh tools/web.sh --build    build only
#   PORT=8000 sh tools/web.sh  serve on that port (default: 8080, or a free one if taken)
#   WALZENRITT_BOARD=https://board.example.org/ sh tools/web.sh   the page's world board
#
# Installs what is missing (tools/deps.sh web); SDL2 is built once from Debian's source
# package into the cache (tools/sdl2_build_web.sh).
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
sh tools/deps.sh web
# Debian's node does not find Debian's JavaScript modules (acorn) without this.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
sdl=$(sh tools/sdl2_build_web.sh)

mkdir -p build
jobs=$(nproc); [ "$jobs" -gt 2 ] && jobs=2
emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF \
  -DSDL2_DIR="$sdl/lib/cmake/SDL2" >build/web-cmake.log 2>&1 ||
  { cat build/web-cmake.log >&2; exit 1; }
cmake --build build/web-cmake --target walzenritt -j"$jobs"

out=build/web
mkdir -p "$out"
cp platform/web/index.html build/web-cmake/walzenritt.js build/web-cmake/walzenritt.wasm "$out/"
cp build/web-cmake/host-assets/generated/assets/icon_64.png "$out/icon.png"
# The world board the page's game uses (none unless named): WALZENRITT_BOARD=https://... or
# this-site (the site the page comes from). Only an address's own characters are taken.
if [ -n "$WALZENRITT_BOARD" ]; then
  case "$WALZENRITT_BOARD" in
    this-site | http://* | https://*) ;;
    *) echo "web.sh: WALZENRITT_BOARD is neither this-site nor an http(s) address" >&2; exit 1 ;;
  esac
  if printf '%s' "$WALZENRITT_BOARD" | grep -q '[^A-Za-z0-9:/._~%+-]'; then
    echo "web.sh: WALZENRITT_BOARD holds characters no address has" >&2
    exit 1
  fi
  sed -i "s|<meta charset=\"utf-8\">|&\n<meta name=\"walzenritt-board\" content=\"$WALZENRITT_BOARD\">|" "$out/index.html"
fi
# Compressed copies for servers that send them as they are (tools/web_serve.mjs does).
for f in index.html walzenritt.js walzenritt.wasm; do
  gzip -9nkf "$out/$f"
  brotli -Zkf "$out/$f"
done
echo "web.sh: built $out/ ($(du -k "$out/walzenritt.wasm" | cut -f1) KB of wasm;" \
  "sent: $(du -k "$out/walzenritt.wasm.br" | cut -f1) KB with brotli," \
  "$(du -k "$out/walzenritt.wasm.gz" | cut -f1) KB with gzip)" >&2

[ "$1" = "--build" ] && exit 0
exec node tools/web_serve.mjs "$out" "${PORT:-8080}"
