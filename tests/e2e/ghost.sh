#!/bin/bash
# The title's demo and the ghost, in the real window.
#
# The bot's game (REPLAY_TOOL replayfile, paused for three seconds from its tenth pass) is row 1
# of the table. Left alone for 20 s, the title plays it as the demo: its paused picture shows,
# pixel for pixel the recorded game's but for the "DEMO" label in the corner. A key ends the demo
# and starts no game. In a game then, the bot's tank drives beside the player's as a ghost: with
# the game paused, G hides it (the picture changes where it stood) and shows it again (the
# picture is as before). No file is written by either.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/rec"
"$REPLAY_TOOL" replayfile . "$WORK/rec" 0 10 60 >"$WORK/rec/summary.txt" 2>&1 ||
  fail "the bot's game was not recorded: $(cat "$WORK/rec/summary.txt")"
cp "$WORK/rec/toptimelist.ttt" "$WORK/"
cp -r "$WORK/rec/toptimelist.replays" "$WORK/"
convert "$WORK/rec/paused.bmp" "$WORK/recorded.png"
(cd "$WORK" && ls -l --time-style=+%s toptimelist.ttt toptimelist.replays) >"$WORK/files-before"

start_game
until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03
started=$(date +%s)
# 20 s without input; the demo's pause begins half a second into it and lasts three seconds.
sleep 19
found=""
for n in $(seq 1 80); do
  shot "demo$n"
  d=$(rmse "$WORK/demo$n.png" "$WORK/recorded.png" 800x556+0+44)
  c=$(rmse "$WORK/demo$n.png" "$WORK/recorded.png" 200x44+600+0)
  if less_than "$d" 0.002 && less_than "$c" 0.002; then
    found=$n
    break
  fi
  sleep 0.1
done
[ -n "$found" ] || fail "no picture of the demo equals the recorded game's paused picture (last rmse $d, clock $c)"
waited=$(( $(date +%s) - started ))
[ "$waited" -ge 19 ] || fail "the demo began after $waited s, before 20 s of idle time"
d=$(rmse "$WORK/demo$found.png" "$WORK/recorded.png" 200x30+0+0)
less_than 0.02 "$d" || fail "no DEMO label in the corner (rmse $d)"
cp "$WORK/demo$found.png" "$WORK/demo.png"

# A key ends it: the title again, and no game starts.
key x 0.1
until_close back "$ASSETS/BMP_STARTUP.bmp" 0.03
sleep 1
shot still_title
less_than "$(rmse "$WORK/still_title.png" "$ASSETS/BMP_STARTUP.bmp")" 0.03 || fail "the key that ended the demo started something"

# A game with the ghost of row 1 (the setting's default, best), paused after 1.5 s.
key Return 0.1
sleep 1.5
key p 0.1
sleep 0.7
shot ghost_shown
key g 0.1
sleep 0.5
shot ghost_hidden
key g 0.1
sleep 0.5
shot ghost_again
d=$(rmse "$WORK/ghost_shown.png" "$WORK/ghost_hidden.png")
less_than 0.005 "$d" || fail "G changed nothing on the paused field: no ghost to hide (rmse $d)"
d=$(rmse "$WORK/ghost_shown.png" "$WORK/ghost_again.png")
less_than "$d" 0.001 || fail "G twice does not give the same picture again (rmse $d)"
# Where the ghost stands the pictures differ; elsewhere they agree: the changed pixels fit in one
# tank's frame (180 x 140).
convert "$WORK/ghost_shown.png" "$WORK/ghost_hidden.png" -compose difference -composite \
  -threshold 1% -trim -format '%w %h' info: >"$WORK/changed.txt" 2>/dev/null
read -r w h <"$WORK/changed.txt"
[ "${w:-999}" -le 180 ] && [ "${h:-999}" -le 140 ] || fail "G changed a region of ${w}x${h}, more than a tank"

key Escape
end_game 12
(cd "$WORK" && ls -l --time-style=+%s toptimelist.ttt toptimelist.replays) >"$WORK/files-after"
cmp -s "$WORK/files-before" "$WORK/files-after" || fail "the demo or the ghost wrote a file: $(diff "$WORK/files-before" "$WORK/files-after")"
# The pictures stay for a person to look at.
mkdir -p "$OUT"
cp "$WORK/demo.png" "$WORK/ghost_shown.png" "$WORK/ghost_hidden.png" "$OUT"/
echo "e2e ghost: ok (pictures in $OUT)"
