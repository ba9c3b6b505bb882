#!/bin/bash
# The browser build and the world board (tests/web/board.test.mjs): the real board with a
# PostgreSQL of its own, the bot's finished game recorded by the Linux build's tool.
#   BOARD_SERVER  walzenritt-board    REPLAY_TOOL  walzenritt_replay (both of build/test)
. "$(dirname "$0")/../e2e/lib.sh"
. "$(dirname "$0")/../e2e/board_lib.sh"
[ -x "$BOARD_SERVER" ] && [ -x "$REPLAY_TOOL" ] || fail "BOARD_SERVER and REPLAY_TOOL must be set"
mkdir -p "$WORK/rec"
"$REPLAY_TOOL" replayfile . "$WORK/rec" 0 >"$WORK/rec/summary.txt" 2>&1 ||
  fail "the bot's game was not recorded: $(cat "$WORK/rec/summary.txt")"
start_board
cd "$(dirname "$0")" || exit 1
BOARD_URL="$BOARD_URL" BOT_REPLAY=$(ls "$WORK"/rec/toptimelist.replays/*.wzr) \
  node --test --test-timeout=300000 board.test.mjs || fail "the browser's board test failed"
echo "web board: ok"
