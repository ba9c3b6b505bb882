#!/bin/sh
# The frames of the real game (headless, on the real clock) while world board requests are in
# flight, side by side with a run without a board: a server that never answers, one that
# answers after 30 s, one that fails (500), one that answers garbage, a port nobody listens
# on, and, given its address, a real board (sh tools/board_frames.sh [FRAMES] [URL [REPLAY]],
# REPLAY the run sent again and again; else bytes that are no replay).
# Needs a build: cmake --build build/test --target walzenritt_board_frames
set -e
cd "$(dirname "$0")/.."
program=build/test/bench/walzenritt_board_frames
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
frames="${1:-300}"
for mode in none hang slow 500 garbage closed $2; do
  "$program" "$mode" "$frames" $3
  echo
done
