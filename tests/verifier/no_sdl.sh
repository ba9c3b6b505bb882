#!/bin/sh
# The verifier links no SDL and no device library: what it needs at run time is the C and C++
# runtime alone (its NEEDED entries, and ldd's list where ldd can read it).
set -e
exe="$1"
[ -x "$exe" ] || { echo "no verifier at $exe"; exit 1; }
needed=$(objdump -p "$exe" | awk '/NEEDED/ {print $2}')
echo "NEEDED: $(echo $needed)"
for lib in $needed; do
  case "$lib" in
    libstdc++.so.*|libm.so.*|libgcc_s.so.*|libc.so.*|ld-linux*|libpthread.so.*|libdl.so.*) ;;
    libasan.so.*|libubsan.so.*) ;;  # the sanitizers' runtime in a sanitizer build
    *) echo "the verifier needs $lib"; exit 1 ;;
  esac
done
if ldd "$exe" | grep -Ei 'sdl|asound|pulse|X11|wayland|GL'; then
  echo "the verifier loads a device library"; exit 1
fi
# Nor does it reach SDL through a static copy.
if nm -C "$exe" 2>/dev/null | grep -q ' SDL_'; then
  echo "the verifier holds SDL's code"; exit 1
fi
echo "no SDL in the verifier"
