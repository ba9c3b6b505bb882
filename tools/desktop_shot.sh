#!/bin/bash
# A picture of the real game on a desktop screen, for the documentation:
#   bash tools/desktop_shot.sh [BUILD_DIR] [WxH] [openbox]
# starts the game from BUILD_DIR (build/test by default) full screen on an X server of its
# own of that size (1920x1080 by default), starts a game, drives and fires for a few
# seconds and writes docs/screen_<WxH>.png.
set -e
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/test}
size=${2:-1920x1080}
export GAME="$root/$build/walzenritt" E2E_NAME=desktop_shot
. tests/e2e/lib.sh
start_x "$size" "${3:-}"
start_game
sleep 1
key Return 0.2
sleep 0.5
xdotool keydown Up; sleep 0.8; xdotool keydown Left; sleep 0.4; xdotool keyup Left
xdotool keyup Up
xdotool keydown space; sleep 1.3; xdotool keyup space
shot desktop
cp "$WORK/desktop.png" "$root/docs/screen_$size.png"
echo "docs/screen_$size.png"
