#!/bin/sh
# Pictures of the game's screens for the documentation, from the recorded game:
#   sh tools/screenshots.sh [BUILD_DIR]   (build/test by default, as tools/test.sh builds it)
# writes docs/title.png, battle.png, besttimes.png and end.png.
set -e
cd "$(dirname "$0")/.."
build=${1:-build/test}
tmp=$(mktemp -d)
"$build/tests/walzenritt_replay" shots tests/replay/data "$tmp"
for n in title battle besttimes; do convert "$tmp/$n.bmp" "docs/$n.png"; done
convert "$build/generated/assets/BMP_END.bmp" docs/end.png
rm -rf "$tmp"
echo "docs/title.png docs/battle.png docs/besttimes.png docs/end.png"
