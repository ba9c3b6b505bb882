#!/bin/sh
# Fetches Debian's source package of SDL2 (the version our Linux build links) and
# unpacks it once into the cache; prints the source folder.
#
# The Windows and the browser builds compile SDL2 from it. apt fetches the package by
# name through a private source list made from this machine's own Debian entries, so
# the system's apt setup is not touched and no host is written here; apt checks the
# signed index and the .dsc's checksums, and dpkg-source checks the archives against
# the .dsc again while unpacking.
#
#   WALZENRITT_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt)
set -e
cache=${WALZENRITT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/walzenritt}
work=$cache/sdl2-src
done_mark=$work/unpacked

if [ -f "$done_mark" ]; then
  cat "$done_mark"
  exit 0
fi

for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "sdl2_source.sh: $tool is missing (install dpkg-dev)" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/parts" "$work/lists/partial" "$work/apt-cache/archives/partial" "$work/dl"

# The machine's own Debian entries, as source entries.
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/parts/$(basename "$f")"
  found=1
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$work/parts/main.list"
  [ -s "$work/parts/main.list" ] && found=1
fi
if [ "$found" = 0 ]; then
  echo "sdl2_source.sh: no Debian package sources configured on this machine" >&2
  exit 1
fi

apt() {
  apt-get -q -o Dir::Etc::SourceList="$work/none.list" -o Dir::Etc::SourceParts="$work/parts" \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/apt-cache" \
    -o APT::Sandbox::User=root "$@"
}
apt update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/dl" && apt source --download-only libsdl2) >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }

dsc=$(ls "$work"/dl/libsdl2_*.dsc | head -n 1)
# dpkg-source verifies every archive's size and checksums against the .dsc.
(cd "$work/dl" && dpkg-source -x "$(basename "$dsc")" "$work/SDL2") >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
rm -rf "$work/lists" "$work/apt-cache"
echo "$work/SDL2" > "$done_mark"
cat "$done_mark"
