# lib.sh -- the end-to-end harness: the real game under an X server of the test's own,
# driven by xdotool, judged by screenshots, by the files it writes and by its exit code.
#
# Environment (CTest sets it, see walzenritt_e2e in tests/CMakeLists.txt):
#   GAME     the executable                  ASSETS  the generated pictures
#   OUT      where a failing run leaves its screenshots, the game's standard error and
#            the X server's log (one folder per test)
#   E2E_SCREEN  the X screen's size, WxH (800x600 unless set)
#   E2E_WM      "openbox" to run under a window manager, empty for none
#   E2E_WINDOW_TIMEOUT  seconds to wait for the game's window (60 unless set)
#   E2E_NAME    the test's name, for the folder in OUT (the script's name unless set)
#
# API:
#   start_x [SIZE] [WM]   starts Xvfb (with -displayfd, so the server picks a free display
#                         itself) with an authority file of its own, waits until it answers,
#                         optionally starts the window manager; exports DISPLAY/XAUTHORITY.
#   start_game [CMD...]   starts the game (CMD, "$GAME" unless given) in $GAME_DIR ($WORK
#                         unless set), standard error into $WORK/stderr.txt, then awaits
#                         its window; sets GAME_PID and GAME_WINDOW.
#   game_window           prints the id of the game's shown window as it is now.
#   await_window [SECONDS]  waits for a window named "Walzenritt" of the game's process;
#                         fails with the game's standard error, a screenshot and the X log.
#   end_game SECONDS [CODE]  waits for the game to end by itself and fails unless its exit
#                         code is CODE (0 unless given).
#   fail MESSAGE          ends the test as failed, keeping what shows the failure.
#   start_playing         start_game, then the title awaited and Return pressed: a game runs.
#   key NAME [HOLD], shot NAME, until_close, rmse, mean_rgb, less_than, rows_check: see below.
# Every process the harness starts (X server, window manager, game) is ended by its own
# process id when the test ends, however it ends.

export SDL_AUDIODRIVER=dummy
TEST_NAME="${E2E_NAME:-$(basename "$0" .sh)}"
WORK=$(mktemp -d /tmp/walzenritt-e2e-XXXXXX)
# The game reads its settings and remembers its window in folders of the test's own, never
# in those of whoever runs the tests.
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
OUT="${OUT:-$WORK/out}/$TEST_NAME"
GAME_DIR="${GAME_DIR:-$WORK}"
GAME_PID=""
GAME_WINDOW=""
XVFB_PID=""
WM_PID=""

# end_pid PID: ends one process of ours, first asking, then forcing.
end_pid() {
  kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }
  # Each step may find the process gone already; none of them may end a caller that
  # runs under "set -e" before the other processes are ended too.
  kill "$1" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  return 0
}

cleanup() {
  [ -n "$GAME_PID" ] && end_pid "$GAME_PID"
  [ -n "$WM_PID" ] && end_pid "$WM_PID"
  [ -n "$XVFB_PID" ] && end_pid "$XVFB_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL ($TEST_NAME): $*" >&2
  mkdir -p "$OUT"
  [ -n "$XVFB_PID" ] && import -window root "$OUT/failure.png" 2>/dev/null
  cp "$WORK"/*.png "$OUT"/ 2>/dev/null
  cp "$WORK/stderr.txt" "$WORK/xvfb.log" "$OUT"/ 2>/dev/null
  echo "--- the game's standard error:" >&2
  cat "$WORK/stderr.txt" >&2 2>/dev/null
  echo "--- the X server's log:" >&2
  tail -20 "$WORK/xvfb.log" >&2 2>/dev/null
  echo "--- kept in $OUT" >&2
  exit 1
}

start_x() {
  local size="${1:-${E2E_SCREEN:-800x600}}" wm="${2-${E2E_WM:-}}" cookie display=""
  export XAUTHORITY="$WORK/xauthority"
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  # The server takes every cookie in the file, whatever display it names; the client
  # entry for the real display is added once the server has told its number.
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie" || fail "xauth"
  Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "${size}x24" \
    3>"$WORK/displayfd" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 1 600); do
    display=$(head -1 "$WORK/displayfd" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { XVFB_PID=""; fail "Xvfb ended at start-up"; }
    sleep 0.1
  done
  [ -n "$display" ] || fail "Xvfb told no display number within 60 s"
  export DISPLAY=":$display"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" || fail "xauth"
  for _ in $(seq 1 300); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
  if [ "$wm" = openbox ]; then
    openbox --sm-disable 2>"$WORK/wm.log" &
    WM_PID=$!
    for _ in $(seq 1 300); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$WM_PID" 2>/dev/null || fail "openbox ended at start-up: $(cat "$WORK/wm.log")"
      sleep 0.1
    done
    fail "openbox did not take the screen"
  elif [ -n "$wm" ]; then
    fail "unknown window manager '$wm'"
  fi
}

start_game() {
  [ $# -eq 0 ] && set -- "$GAME"
  [ -n "$XVFB_PID" ] || start_x
  (cd "$GAME_DIR" && exec "$@") 2>"$WORK/stderr.txt" &
  GAME_PID=$!
  await_window
}

await_window() {
  local seconds="${1:-${E2E_WINDOW_TIMEOUT:-60}}"
  GAME_WINDOW=""
  for _ in $(seq 1 $((seconds * 10))); do
    GAME_WINDOW=$(game_window)
    [ -n "$GAME_WINDOW" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || {
      wait "$GAME_PID"
      local code=$?
      GAME_PID=""
      fail "the game ended (exit code $code) before its window appeared"
    }
    sleep 0.1
  done
  fail "no window of the game within $seconds s"
}

# game_window: the id of the game's shown window now (SDL may replace the window it made
# first while it sets up the renderer, so ask again before using it).
game_window() {
  xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Walzenritt$' 2>/dev/null | head -1
}

end_game() {  # end_game SECONDS [CODE]
  local code
  for _ in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      code=$?
      GAME_PID=""
      [ "$code" = "${2:-0}" ] || fail "the game ended with exit code $code, not ${2:-0}"
      return 0
    fi
    sleep 0.1
  done
  fail "the game did not end within $1 s"
}

# start_playing: starts the game, waits for its title and starts a game with Return; returns
# once the title has gone (up to 20 s on a busy machine).
start_playing() {
  local d=0
  start_game
  until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03
  key Return
  for _ in $(seq 1 100); do
    shot playing
    d=$(rmse "$WORK/playing.png" "$ASSETS/BMP_STARTUP.bmp")
    less_than 0.1 "$d" && return 0
    sleep 0.2
  done
  fail "Return started no game (rmse to the title $d)"
}

# until_close NAME PICTURE MAX [GEOMETRY]: takes screenshots for up to 10 s until one is
# within MAX (rmse) of PICTURE; fails otherwise.
until_close() {
  local d
  for _ in $(seq 1 40); do
    shot "$1"
    d=$(rmse "$WORK/$1.png" "$2" "$4")
    less_than "$d" "$3" && return 0
    sleep 0.25
  done
  fail "$1: the screen does not show $(basename "$2") (rmse $d)"
}

shot() {  # shot NAME: screenshot of the whole screen into $WORK/NAME.png
  import -window root "$WORK/$1.png" || fail "screenshot $1"
}

key() {  # key NAME [HOLD_SECONDS]: held as a person holds a key
  xdotool keydown "$1"
  sleep "${2:-0.3}"
  xdotool keyup "$1"
}

# rmse A B [GEOMETRY]: normalised root mean square difference (0..1) of two pictures,
# optionally of one region (WxH+X+Y) of both.
rmse() {
  if [ -n "$3" ]; then
    convert "$1" -crop "$3" +repage "$WORK/a.png"
    convert "$2" -crop "$3" +repage "$WORK/b.png"
    set -- "$WORK/a.png" "$WORK/b.png"
  fi
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# mean_rgb FILE GEOMETRY: "r g b" means (0..255) of a region
mean_rgb() {
  convert "$1" -crop "$2" +repage -resize 1x1\! -depth 8 txt:- | tail -1 |
    sed -n 's/.*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' | awk '{printf "%d %d %d\n",$1,$2,$3}'
}

less_than() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a<b)}'; }

# slow_fifth_row FILE: a best-times file whose fifth row is slower than any game (its check
# word matches), so that F3's given-up game opens the name entry there.
slow_fifth_row() {
  perl -e 'my $key = 0x5A17C3E9; my @t = (999999, 999999, 999999, 999999, 0x7FFFFFFF);
    print "\0" x 100, pack("V5", @t), pack("V5", map { ($key - $_) & 0xFFFFFFFF } @t)' >"$1"
}
# fifth_row_name FILE: the name in the file's fifth row, without its zero bytes.
fifth_row_name() { dd if="$1" bs=1 skip=80 count=15 2>/dev/null | tr -d '\0'; }

# rows_check FILE: every row of the best-times file checks, i.e. time + check word is the
# same constant in all five rows.
rows_check() {
  local sums
  sums=$(od -An -t u4 -j 100 -N 40 -v "$1" | tr -s ' ' '\n' | sed '/^$/d' |
    awk '{v[NR]=$1} END {for (i=1;i<=5;i++) printf "%d\n", (v[i]+v[i+5])%4294967296}' | sort -u | wc -l)
  [ "$sums" = 1 ]
}
