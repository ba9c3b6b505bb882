#!/bin/bash
# What the game costs beyond the least a full-screen 800 x 600 game needs: memory against a
# floor program, start-up time, and (given a browser build) the bytes a browser is sent.
# One X server (Xvfb, started with -displayfd) for every program of the run:
#   the floor (bench/footprint_floor.cpp: window, renderer, a 16-bit picture presented
#   every 50 ms) and the game, each sampled after 4 s (the game 4 s into play, the tank
#   driving): VmRSS, RssAnon and RssFile from /proc;
#   start-up (bench/startup.cpp): SDL ready to the title on screen, in a fresh process,
#   RUNS times with SDL's dummy drivers, wall and processor time.
#
#   bash tools/footprint.sh [BUILD [BASE]]   BUILD: build/test; BASE: another build of the
#                                            game measured in the same run, for comparison
#   SIZE=1280x1024 RUNS=11 WEB=build/web bash tools/footprint.sh
#
# A build needs the targets walzenritt, walzenritt_footprint_floor and walzenritt_startup.
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$repo/build/test}" && pwd)
BASE=${2:+$(cd "$2" && pwd)}
SIZE=${SIZE:-1920x1080}
RUNS=${RUNS:-11}
E2E_NAME=footprint
. "$repo/tests/e2e/lib.sh"

rss() {  # rss PID: "total anon file" in KB
  awk '/^VmRSS/{t=$2} /^RssAnon/{a=$2} /^RssFile/{f=$2} END{print t, a, f}' "/proc/$1/status"
}
mb() { awk -v k="$1" 'BEGIN{printf "%7.1f MB", k/1024}'; }

start_x "$SIZE"
echo "X screen $SIZE, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/walzenritt_footprint_floor" 200 &
floor_pid=$!
sleep 4
read -r ft fa ff <<<"$(rss $floor_pid)"
end_pid $floor_pid
printf '%-26s %10s %10s %10s\n' "" "resident" "anonymous" "file"
printf '%-26s %s %s %s\n' "floor" "$(mb "$ft")" "$(mb "$fa")" "$(mb "$ff")"

for build in $BUILD $BASE; do
  GAME="$build/walzenritt"
  start_game
  sleep 3
  key Return
  sleep 1
  key Up 4
  read -r gt ga gf <<<"$(rss "$GAME_PID")"
  end_pid "$GAME_PID"
  GAME_PID=""
  printf '%-26s %s %s %s   above the floor: %s; executable %s\n' "$(basename "$(dirname "$build")")/$(basename "$build")" \
    "$(mb "$gt")" "$(mb "$ga")" "$(mb "$gf")" "$(mb $((gt - ft)))" "$(mb $(($(stat -c %s "$GAME") / 1024)))"
done

# Start-up with SDL's dummy drivers (no X server's or GL driver's own start in it), the
# builds taking turns.
for _ in $(seq "$RUNS"); do
  for build in $BUILD $BASE; do
    echo "$build $(SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
      "$build/bench/walzenritt_startup")"
  done
done >"$WORK/startup.txt"
median() { sort -n | awk '{v[NR] = $1} END {printf "%.1f (least %.1f)", v[int((NR + 1) / 2)], v[1]}'; }
for build in $BUILD $BASE; do
  printf 'start-up %-17s median %s ms wall, %s ms processor, %s runs\n' \
    "$(basename "$(dirname "$build")")/$(basename "$build")" \
    "$(grep "^$build " "$WORK/startup.txt" | cut -d' ' -f2 | median)" \
    "$(grep "^$build " "$WORK/startup.txt" | cut -d' ' -f3 | median)" "$RUNS"
done

if [ -n "$WEB" ]; then
  total=0
  for f in walzenritt.wasm walzenritt.js index.html; do
    br=$(brotli -c -q 11 "$WEB/$f" | wc -c)
    total=$((total + br))
    printf '%-16s %9d bytes, %8d with brotli\n' "$f" "$(stat -c %s "$WEB/$f")" "$br"
  done
  printf 'the browser is sent %d bytes with brotli (%.2f MB)\n' "$total" "$(echo "$total/1000000" | bc -l)"
fi
