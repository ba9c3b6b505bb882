#!/bin/bash
# The Windows executable under wine, played as a person plays it: the title, Return, a
# drive, F3 to the best times, a name typed into the row the game opens, Return, Escape,
# the end picture, exit code 0, and the name in a whole, checking best-times file; then
# the end of the Windows session while a name is being typed saves it.
#
# Environment besides lib.sh's: GAME_EXE the Windows executable; WINEPREFIX a prepared wine
# prefix. A given-up game beats only a worse row, so the file starts with a fifth row slower
# than any game (its check word matches): F3 opens the name entry there.
. "$(dirname "$0")/lib.sh"

[ -n "$GAME_EXE" ] && [ -n "$WINEPREFIX" ] || fail "GAME_EXE and WINEPREFIX must be set"
export WINEDEBUG=-all

f="$WORK/toptimelist.ttt"
fixture() { slow_fifth_row "$f"; }
fifth_name() { fifth_row_name "$f"; }
# wine's output goes to files, never into a pipe (a wine service would inherit it).
start_wine() {
  start_game wine "$GAME_EXE"
  # Without a window manager, wine's window takes keys once it has the focus.
  xdotool windowfocus "$GAME_WINDOW" 2>/dev/null || true
  until_close "title$1" "$ASSETS/BMP_STARTUP.bmp" 0.03
  xdotool windowfocus "$(game_window)" 2>/dev/null || true
}

# wine's desktop belongs to the X server its services were started with: services started
# without one (tools/test_windows.sh's wineboot) left a desktop of a guessed size. They are
# started again on this test's X server, with their output in files (a pipe that CTest
# reads would stay open while they run); ended with the test.
start_x
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >"$WORK/wineboot-start.txt" 2>&1 </dev/null
# The settings file and its log made below belong to this run only: later tests in the same
# prefix start without them.
trap 'wineserver -k 2>/dev/null; [ -n "$profile" ] && rm -f "$profile/Roaming/Walzenritt/settings.ini" "$profile/Local/Walzenritt/settings-messages.txt"; cleanup' EXIT

fixture
start_wine
key Return
sleep 1
key Up 1.5
shot driving
less_than "$(rmse "$WORK/driving.png" "$ASSETS/BMP_STARTUP.bmp")" 0.1 && fail "Return did not start a game"
key F3
until_close besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0

# The name as a person types it, each key held briefly: one xdotool call, so that no key
# is held longer while the next command starts on a busy machine.
xdotool keydown w sleep 0.1 keyup w sleep 0.4 keydown i sleep 0.1 keyup i sleep 0.4 \
  keydown n sleep 0.1 keyup n sleep 0.4 keydown Return sleep 0.1 keyup Return
sleep 1
shot named
key Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 20

[ "$(stat -c %s "$f")" = 140 ] || fail "the best-times file is $(stat -c %s "$f") bytes, not 140"
rows_check "$f" || fail "the rows of the best-times file do not all check"
name=$(fifth_name)
[ "${name% }" = WIN ] || fail "the fifth row's name is '$name', not 'WIN'"

# The end of the Windows session (log-off, shut-down) while a name is being typed: the
# game saves the row as it stands, cursor and all, before the system ends it.
fixture
start_wine -session
key Return
sleep 1
key F3
until_close besttimes-session "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0
xdotool keydown o sleep 0.1 keyup o sleep 0.4 keydown k sleep 0.1 keyup k
sleep 0.5
wineboot --end-session >"$WORK/wineboot.txt" 2>&1 || fail "wineboot --end-session failed"
for _ in $(seq 1 100); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end with the session"
wait "$GAME_PID" 2>/dev/null
GAME_PID=""
[ "$(stat -c %s "$f")" = 140 ] || fail "session end: the best-times file is not 140 bytes"
rows_check "$f" || fail "session end: the rows of the best-times file do not all check"
name=$(fifth_name)
case "$name" in OK?) ;; *) fail "session end: the fifth row's name is '$name', not 'OK' and the cursor" ;; esac

# Double-clicked (started by the shell: no console, standard error nowhere): the lines of the
# settings file the game cannot take show in a message box and stay in a log in the local
# application data folder; the next start with the same lines shows no box.
profile="$WINEPREFIX/drive_c/users/$(id -un)/AppData"
mkdir -p "$profile/Roaming/Walzenritt"
printf 'bogus_setting = 1\r\n' >"$profile/Roaming/Walzenritt/settings.ini"
log="$profile/Local/Walzenritt/settings-messages.txt"
rm -f "$log"
# box_geometry: WxH+X+Y of the game's message box (a window of its name smaller than the
# picture), empty while there is none.
box_geometry() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/.*"Walzenritt": ("walzenritt.exe".*)  *\([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1/p' |
    awk -F'[x+]' '$2 < 400 {print; exit}'
}
# double_click NAME: the game started as the shell starts it (wine's "start", which waits
# for the game and ends with its exit code).
double_click() {
  (cd "$WORK" && exec wine start /wait /unix "$GAME_EXE") >"$WORK/start-$1.txt" 2>&1 </dev/null &
  GAME_PID=$!
}
# quit_shown NAME: Escape in the game's window, a key to end the end picture, the game ends.
quit_shown() {
  local w=""
  for _ in $(seq 1 300); do
    w=$(xdotool search --onlyvisible --name '^Walzenritt$' 2>/dev/null | head -1)
    [ -n "$w" ] && [ -z "$(box_geometry)" ] && break
    sleep 0.2
  done
  [ -n "$w" ] || fail "$1: no window of the game"
  xdotool windowfocus "$w" 2>/dev/null || true
  until_close "title-$1" "$ASSETS/BMP_STARTUP.bmp" 0.03
  [ -z "$(box_geometry)" ] || fail "$1: a message box is up"
  key Escape
  until_close "end-$1" "$ASSETS/BMP_END.bmp" 0.03
  key space 0.2
  end_game 20
}
double_click box
geometry=""
for _ in $(seq 1 300); do
  geometry=$(box_geometry)
  [ -n "$geometry" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before it showed the settings' box"
  sleep 0.2
done
[ -n "$geometry" ] || fail "no message box with the settings' lines"
shot box
echo "the settings' box at $geometry"
grep -q "line 1, bogus_setting: no setting has this name" "$log" || fail "the log: $(cat "$log" 2>&1)"
IFS='x+' read -r w h x y <<<"$geometry"
xdotool mousemove $((x + w / 2)) $((y + h - 20)) click 1  # OK, centred at the bottom
quit_shown box
double_click again
quit_shown again
grep -q "bogus_setting" "$log" || fail "the log went though the lines are the same"
echo "e2e windows: ok"
