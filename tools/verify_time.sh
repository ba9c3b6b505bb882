#!/bin/sh
# How long `walzenritt --verify` takes for a replay of a game of about a minute.
#
#   sh tools/verify_time.sh [BUILD] [RUNS]    (BUILD: build/test unless given; RUNS: 5)
#
# The bot records a game through the devices' seam (about 50 s doing nothing, then it hunts
# the cars), then the real executable verifies its replay RUNS times; each run's wall and
# processor time is printed, then the replay's size and the game's time.
set -e
BUILD=${1:-build/test}
RUNS=${2:-5}
dir=$(mktemp -d /tmp/walzenritt-verify-XXXXXX)
trap 'rm -rf "$dir"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  "$BUILD/tests/walzenritt_replay" replayfile . "$dir" 1000 >/dev/null
replay=$(ls "$dir"/toptimelist.replays/*.wzr)
for i in $(seq "$RUNS"); do
  /usr/bin/time -f "run $i: %e s wall, %U s user, %S s system" "$BUILD/walzenritt" --verify "$replay" \
    >"$dir/out.txt" 2>"$dir/time.txt" || { cat "$dir/out.txt"; exit 1; }
  tail -1 "$dir/time.txt"
done
grep -E 'recorded time|verified' "$dir/out.txt"
echo "replay: $(stat -c %s "$replay") bytes"
