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
trap 'wineserver -k 2>/dev/null; cleanup' EXIT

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
echo "e2e windows: ok"
