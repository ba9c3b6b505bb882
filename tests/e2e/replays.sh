#!/bin/bash
# A best time's replay: recorded, verified, watched from the best-times screen with 1 and left
# with Escape.
#
# The finished game comes from the bot (REPLAY_TOOL replayfile): eleven cars cannot be put
# out of action from xdotool without seeing them, so the bot plays the whole game through the
# same seam a player's devices feed (key, button and motion events before each pass) in the
# game's own code, headless; it pauses the game after half a second of play for three seconds
# and keeps the picture of the pause. The real program then verifies the replay it wrote, and
# in a real window shows it from the best-times screen: the replay's paused picture must be
# the recorded game's, pixel for pixel but for the "WIEDERHOLUNG" label in the corner.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/rec"
"$REPLAY_TOOL" replayfile . "$WORK/rec" 0 10 60 >"$WORK/rec/summary.txt" 2>&1 ||
  fail "the bot's game was not recorded: $(cat "$WORK/rec/summary.txt")"
cp "$WORK/rec/toptimelist.ttt" "$WORK/"
cp -r "$WORK/rec/toptimelist.replays" "$WORK/"
replay=$(ls "$WORK"/toptimelist.replays/*.wzr)
[ "$(echo "$replay" | wc -l)" = 1 ] || fail "not one replay beside the table: $replay"

# The replay the game wrote verifies; a changed byte or a cut copy does not.
"$GAME" --verify "$replay" >"$WORK/verify.txt" 2>&1 || fail "the replay does not verify: $(cat "$WORK/verify.txt")"
grep -qx verified "$WORK/verify.txt" || fail "no 'verified': $(cat "$WORK/verify.txt")"
cp "$replay" "$WORK/tampered.wzr"
size=$(stat -c %s "$replay")
printf '\x55' | dd of="$WORK/tampered.wzr" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
if "$GAME" --verify "$WORK/tampered.wzr" >"$WORK/tampered.txt" 2>&1; then
  fail "a tampered replay verified: $(cat "$WORK/tampered.txt")"
fi
grep -q 'damaged or was changed' "$WORK/tampered.txt" || fail "the tampered replay: $(cat "$WORK/tampered.txt")"
cp "$WORK/toptimelist.ttt" "$WORK/table-before"

# The real game: a game given up (F3) leads to the best times; 1 plays row 1's replay.
start_playing
key F3
until_close besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0
convert "$WORK/rec/paused.bmp" "$WORK/recorded.png"
key 1 0.1
# The label sits in the top left corner; everything below it and the clock above are the game's.
found=""
for n in $(seq 1 30); do
  shot "watch$n"
  d=$(rmse "$WORK/watch$n.png" "$WORK/recorded.png" 800x556+0+44)
  c=$(rmse "$WORK/watch$n.png" "$WORK/recorded.png" 200x44+600+0)
  if less_than "$d" 0.002 && less_than "$c" 0.002; then
    found=$n
    break
  fi
  sleep 0.1
done
[ -n "$found" ] || fail "no picture of the replay equals the recorded game's paused picture (last rmse $d, clock $c)"
# The label is there, over the recorded picture.
d=$(rmse "$WORK/watch$found.png" "$WORK/recorded.png" 200x30+0+0)
less_than 0.02 "$d" || fail "no WIEDERHOLUNG label in the corner (rmse $d)"
key Escape 0.1
until_close back "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0
sleep 0.5
key Escape
end_game 12
cmp -s "$WORK/toptimelist.ttt" "$WORK/table-before" || fail "watching changed the best-times file"
[ -f "$replay" ] || fail "the replay went"
echo "e2e replays: ok"
