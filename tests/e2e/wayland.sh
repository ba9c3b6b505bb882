#!/bin/bash
# The game under a Wayland compositor with SDL's Wayland driver: sway, headless, as an
# unprivileged user; grim takes the screenshots, wtype types (one wtype call a sequence:
# each call is a new keyboard, and its leaving takes the keyboard from the game).
# Full screen with the whole picture; Alt+Enter to a window and back; Return starts a game;
# another workspace takes the focus and the game pauses, coming back it goes on; F3 and a
# name typed into the best times, kept in the file; Escape ends it through the end picture.
. "$(dirname "$0")/lib.sh"

size="${E2E_SCREEN:-1920x1080}"
read -r sw sh <<<"$(echo "$size" | tr x ' ')"
user=65534  # nobody: sway refuses to run as root

# The compositor's runtime folder belongs to its user; the game and the tools reach it.
chmod 711 "$WORK"
rt="$WORK/rt"
mkdir -m 700 "$rt"
cat >"$rt/sway.conf" <<EOF
output HEADLESS-1 mode $size position 0 0
xwayland disable
default_border none
default_floating_border none
for_window [title=".*"] floating enable
EOF
chown -R "$user:$user" "$rt"
setpriv --reuid="$user" --regid="$user" --clear-groups env -i PATH=/usr/bin:/bin \
  XDG_RUNTIME_DIR="$rt" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$rt/sway.conf" >"$WORK/sway.log" 2>&1 &
WM_PID=$!
export XDG_RUNTIME_DIR="$rt"
for _ in $(seq 1 100); do
  WAYLAND_DISPLAY=$(cd "$rt" && ls wayland-? 2>/dev/null | head -1)
  SWAYSOCK=$(ls "$rt"/sway-ipc.*.sock 2>/dev/null | head -1)
  [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && break
  kill -0 "$WM_PID" 2>/dev/null || fail "sway ended at start-up: $(tail -5 "$WORK/sway.log")"
  sleep 0.1
done
[ -n "$WAYLAND_DISPLAY" ] || fail "sway made no Wayland socket"
export WAYLAND_DISPLAY SWAYSOCK
unset DISPLAY
export SDL_VIDEODRIVER=wayland

shot() { grim "$WORK/$1.png" || fail "screenshot $1"; }
# node FILTER: a value of the game's window in sway's tree ("" while there is none).
node() {
  swaymsg -t get_tree 2>/dev/null |
    jq -r "[.. | objects | select(.name? == \"Walzenritt\" and .pid? != null)][0] | $1 |
      if . == null then empty else tostring end"
}
# await_node FILTER VALUE: the game's window shows VALUE within 20 s.
await_node() {
  local v=""
  for _ in $(seq 1 100); do
    v=$(node "$1")
    [ "$v" = "$2" ] && return 0
    sleep 0.2
  done
  fail "the window's $1 is '$v', not '$2'"
}
# keys WTYPE-ARGS...: one keyboard for the whole sequence, after a lead-in for its first key.
keys() { wtype -s 300 "$@" & KEYS_PID=$!; }
expected() {  # expected NAME PICTURE W H X Y: PICTURE at W x H at X,Y on a black screen
  convert -size "${sw}x$sh" xc:black \( "$2" -resize "${3}x$4!" \) -geometry "+$5+$6" \
    -composite "$WORK/expected_$1.png"
}

f="$GAME_DIR/toptimelist.ttt"
slow_fifth_row "$f"
(cd "$GAME_DIR" && exec "$GAME") 2>"$WORK/stderr.txt" &
GAME_PID=$!
for _ in $(seq 1 300); do
  [ -n "$(node .id)" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.2
done
[ -n "$(node .id)" ] || fail "no window of the game"

# Full screen, the whole picture fitted with bars.
await_node .fullscreen_mode 1
read -r fw fh <<<"$(awk -v w="$sw" -v h="$sh" 'BEGIN { fw = w; fh = int(w * 600 / 800)
  if (fh > h) { fh = h; fw = int(h * 800 / 600) }; print fw, fh }')"
fx=$(((sw - fw) / 2)) fy=$(((sh - fh) / 2))
expected title "$ASSETS/BMP_STARTUP.bmp" "$fw" "$fh" "$fx" "$fy"
until_close title "$WORK/expected_title.png" 0.05

# Alt+Enter to a window of 800 x 600 (the largest whole multiple that fits) and back.
alt_enter() { wtype -s 300 -M alt -P Return -s 200 -p Return -m alt; }
alt_enter
await_node .fullscreen_mode 0
await_node '.rect.width' 800
await_node '.rect.height' 600
sleep 0.5
read -r wx wy <<<"$(node '"\(.rect.x) \(.rect.y)"')"
expected window "$ASSETS/BMP_STARTUP.bmp" 800 600 "$wx" "$wy"
until_close window "$WORK/expected_window.png" 0.05 "800x600+$wx+$wy"
alt_enter
await_node .fullscreen_mode 1
until_close title_again "$WORK/expected_title.png" 0.05

# Return starts a game; the keyboard stays until the pause below.
keys -P Return -s 200 -p Return -s 10000
sleep 3.5
shot playing
d=$(rmse "$WORK/playing.png" "$WORK/expected_title.png")
less_than 0.1 "$d" || fail "Return did not start a game (rmse $d against the title)"
# Another workspace takes the keyboard from the game; back, the game has it again.
swaymsg -q workspace 2 || fail "swaymsg workspace 2"
await_node .focused false
sleep 1
swaymsg -q workspace 1
await_node .focused true

# The keyboard goes away (wtype ends): the game is away, the field stands under PAUSE.
wait "$KEYS_PID"
sleep 1
shot paused1
sleep 1.5
shot paused2
d=$(rmse "$WORK/paused1.png" "$WORK/paused2.png")
less_than "$d" 0.005 || fail "the field moved while the game had no keyboard (rmse $d)"
d=$(rmse "$WORK/playing.png" "$WORK/paused1.png" "$((fw * 150 / 800))x$((fh * 46 / 600))+$((fx + fw * 325 / 800))+$((fy + fh * 277 / 600))")
less_than 0.05 "$d" || fail "no PAUSE in the middle of the screen (rmse $d)"

# A keyboard again: the game goes on; F3 gives it up, a name is typed into the row it
# opens, Return takes it; Escape ends the game through the end picture.
keys -s 3000 -P F3 -s 200 -p F3 -s 1500 -P w -s 100 -p w -s 400 -P a -s 100 -p a -s 400 \
  -P y -s 100 -p y -s 400 -P Return -s 100 -p Return -s 1500 -P Escape -s 200 -p Escape -s 9000
sleep 2
shot going
d=$(rmse "$WORK/paused2.png" "$WORK/going.png")
less_than 0.005 "$d" || fail "the game did not go on with the keyboard back (rmse $d)"
expected besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" "$fw" "$fh" "$fx" "$fy"
until_close besttimes "$WORK/expected_besttimes.png" 0.05 "${fw}x$((fh * 180 / 600))+$fx+$fy"
expected end "$ASSETS/BMP_END.bmp" "$fw" "$fh" "$fx" "$fy"
until_close end "$WORK/expected_end.png" 0.05
end_game 15
wait "$KEYS_PID"
rows_check "$f" || fail "the rows of the best-times file do not all check"
name=$(fifth_row_name "$f")
[ "${name% }" = WAY ] || fail "the fifth row's name is '$name', not 'WAY'"
echo "e2e wayland $size: ok"
