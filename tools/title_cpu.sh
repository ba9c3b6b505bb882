#!/bin/bash
# The processor time the game takes on its title, without and with a game controller
# attached (a virtual one, plugged in by bench/virtual_pad.c), on an Xvfb of its own:
#   bash tools/title_cpu.sh [BUILD_DIR] [SECONDS]
# Prints the share of one core over SECONDS (15 unless given, at most 17: after 20 s without
# input the title plays its demo) after two settling seconds, for each case, three times
# alternating.
set -e
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/test}
seconds=${2:-15}
export GAME="$root/$build/walzenritt" E2E_NAME=title_cpu
pad="$root/$build/bench/libwalzenritt_virtual_pad.so"
[ -f "$pad" ] || { echo "no $pad: build the target walzenritt_virtual_pad" >&2; exit 1; }
. tests/e2e/lib.sh
start_x 1024x768
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }

# measure LABEL [PRELOAD]: the title's share of a core in percent.
measure() {
  if [ -n "$2" ]; then start_game env LD_PRELOAD="$2" "$GAME"; else start_game; fi
  sleep 2
  if [ -n "$2" ]; then
    grep -q "virtual controller is attached" "$WORK/stderr.txt" || fail "no virtual controller"
  fi
  local t0 t1
  t0=$(ticks)
  sleep "$seconds"
  t1=$(ticks)
  echo "$1: $(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * d / hz / s}')% of a core"
  end_pid "$GAME_PID"
  GAME_PID=""
}

for _ in 1 2 3; do
  measure "title, no controller"
  measure "title, a controller" "$pad"
done
