#!/bin/sh
# The recorded game played through the real mixer offline: its levels for the documentation.
#   tools/sound_levels.sh BUILD_DIR   (writes docs/sound_levels.txt and docs/sound_levels.png)
set -e
cd "$(dirname "$0")/.."
build=${1:-build/test}
tmp=$(mktemp -d)
SDL_AUDIODRIVER=dummy "$build/tests/walzenritt_replay" mix tests/replay/data "$tmp" 2>/dev/null
cp "$tmp/sound_levels.txt" docs/sound_levels.txt
convert "$tmp/sound_levels.bmp" docs/sound_levels.png
rm -rf "$tmp"
echo "docs/sound_levels.txt docs/sound_levels.png"
