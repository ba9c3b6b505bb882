#!/bin/bash
# The Windows executable and the world board: the real server (a Linux build) and a
# PostgreSQL of the test's own, the game under wine in an X server of its own, its settings
# file and data folder made for the test in the prefix and removed after it.
#
# The bot's finished game waits in the game's outbox; the game started under wine sends it
# through WinHTTP at once, the board re-plays and lists it; on the best-times screen W shows
# the world's table (its pixels checked), W again the local one. Then --submit of a second
# bot game and --board from the Windows executable.
#
# Environment besides lib.sh's: GAME_EXE, WINEPREFIX (as e2e.windows), BOARD_SERVER (a Linux
# walzenritt-board), REPLAY_TOOL (a Linux walzenritt_replay for the bot's games).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/board_lib.sh"

[ -n "$GAME_EXE" ] && [ -n "$WINEPREFIX" ] && [ -n "$BOARD_SERVER" ] && [ -n "$REPLAY_TOOL" ] ||
  fail "GAME_EXE, WINEPREFIX, BOARD_SERVER and REPLAY_TOOL must be set"
export WINEDEBUG=-all
# wine sets %APPDATA% and %LOCALAPPDATA% itself: the game's folders there are the test's for
# its run (the prefix is the build's own), and go with it.
users="$WINEPREFIX/drive_c/users/$(id -un)/AppData"
roaming="$users/Roaming/Walzenritt"
localdir="$users/Local/Walzenritt"
[ -e "$roaming/settings.ini" ] || [ -e "$localdir/board.key" ] && fail "the prefix has a settings file or a player key already"
mkdir -p "$roaming" "$localdir/outbox"
wine_cleanup() {
  wineserver -k 2>/dev/null
  rm -rf "$localdir" "$roaming/settings.ini"
  board_cleanup
}
trap wine_cleanup EXIT

for idle in 0 8; do
  mkdir -p "$WORK/rec$idle"
  "$REPLAY_TOOL" replayfile . "$WORK/rec$idle" "$idle" >"$WORK/rec$idle/summary.txt" 2>&1 ||
    fail "the bot's game was not recorded: $(cat "$WORK/rec$idle/summary.txt")"
done
cp "$WORK/rec0/toptimelist.ttt" "$WORK/"
cp -r "$WORK/rec0/toptimelist.replays" "$WORK/"
cp "$WORK"/rec0/toptimelist.replays/*.wzr "$localdir/outbox/1766000000-0b0b0b0b~0~0.wzr"
cp "$WORK"/rec8/toptimelist.replays/*.wzr "$WORK/second.wzr"

start_board
echo "board = $BOARD_URL/" >"$roaming/settings.ini"

start_x
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >"$WORK/wineboot-start.txt" 2>&1 </dev/null

start_game wine "$GAME_EXE"
xdotool windowfocus "$GAME_WINDOW" 2>/dev/null || true
until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03
xdotool windowfocus "$(game_window)" 2>/dev/null || true
await_json "/api/v1/board?limit=10" '.rows | length == 1 and .[0].name == "BOT"' 60 >/dev/null
[ -z "$(ls "$localdir/outbox")" ] || fail "the run stayed in the outbox"
grep -qE '^[0-9a-f]{64}$' "$localdir/board.key" || fail "no player key in %LOCALAPPDATA%"

# Should the title's demo have begun meanwhile (20 s), a key (Space) ends it.
world_view_after_a_game
key Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 20

wine "$GAME_EXE" --submit 'Z:'"${WORK//\//\\}"'\second.wzr' >"$WORK/submit.txt" 2>&1 ||
  fail "--submit: $(cat "$WORK/submit.txt")"
grep -q '^202 ' "$WORK/submit.txt" || fail "--submit: $(cat "$WORK/submit.txt")"
wine "$GAME_EXE" --board >"$WORK/board.txt" 2>&1 || fail "--board: $(cat "$WORK/board.txt")"
grep -qE '^1 +BOT ' "$WORK/board.txt" || fail "--board: $(cat "$WORK/board.txt")"
echo "e2e windows board: ok"
