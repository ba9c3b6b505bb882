# lib.sh -- helpers for the end-to-end tests: the real game under Xvfb, driven by xdotool.
# Needs: GAME (the executable), ASSETS (the generated pictures), OUT (where pictures of a
# failing run are kept). DISPLAY comes from xvfb-run.

export SDL_AUDIODRIVER=dummy
WORK=$(mktemp -d /tmp/walzenritt-e2e-XXXXXX)
mkdir -p "$OUT"
GAME_PID=""

cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$OUT/failure-$(date +%s).png" 2>/dev/null
  cp "$WORK"/*.png "$OUT"/ 2>/dev/null
  echo "--- the game's standard error:" >&2
  cat "$WORK/stderr.txt" >&2 2>/dev/null
  exit 1
}

start_game() {
  (cd "$WORK" && exec "$GAME") 2>"$WORK/stderr.txt" &
  GAME_PID=$!
  for _ in $(seq 1 200); do
    xdotool search --name '^Walzenritt$' >/dev/null 2>&1 && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared"
    sleep 0.1
  done
  xdotool search --name '^Walzenritt$' >/dev/null 2>&1 || fail "no window appeared"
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

key() {  # key NAME [HOLD_SECONDS]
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

wait_exit() {  # wait_exit SECONDS
  for _ in $(seq 1 $(($1 * 10))); do
    kill -0 "$GAME_PID" 2>/dev/null || { wait "$GAME_PID"; GAME_PID=""; return 0; }
    sleep 0.1
  done
  fail "the game did not end within $1 s"
}

# rows_check FILE: every row of the best-times file checks, i.e. time + check word is the
# same constant in all five rows.
rows_check() {
  local sums
  sums=$(od -An -t u4 -j 100 -N 40 -v "$1" | tr -s ' ' '\n' | sed '/^$/d' |
    awk '{v[NR]=$1} END {for (i=1;i<=5;i++) printf "%d\n", (v[i]+v[i+5])%4294967296}' | sort -u | wc -l)
  [ "$sums" = 1 ]
}
