#!/bin/bash
# The busiest playing frame against the floor (fill the 800 x 600 16-bit page, upload,
# present), in processor time, side by side in one run on an Xvfb of its own, through the
# same window and renderer:
#   bash tools/frame_floor.sh [BUILD_DIR] [SCREEN] [FRAMES_PER_BLOCK] [BLOCKS] [fast]
# BUILD_DIR defaults to build/test (the target walzenritt_frame_floor); SCREEN to 800x600,
# where presenting costs least and the game's own work weighs most. The renderer is the one
# SDL picks there unless SDL_RENDER_DRIVER names one (software, opengl, opengles2); "fast"
# presents with the one-step scaling a slow renderer falls back to. Prints both medians and
# 90th percentiles of the processor time a frame (the whole process: the renderer's threads
# too), the wall time, and the ratios.
cd "$(dirname "$0")/.." || exit 1
root=$PWD
build=${1:-build/test}
screen=${2:-800x600}
prog="$root/$build/bench/walzenritt_frame_floor"
[ -x "$prog" ] || { echo "no $prog: build the target walzenritt_frame_floor" >&2; exit 1; }
export E2E_NAME=frame_floor
. tests/e2e/lib.sh
start_x "$screen"
echo "Xvfb $screen, load $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$WORK" && "$prog" "${3:-200}" "${4:-5}" "${5:-sharp}") 2>"$WORK/stderr.txt" ||
  fail "walzenritt_frame_floor failed"
