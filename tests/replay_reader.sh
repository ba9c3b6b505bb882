#!/bin/sh
# The format document's reader (tools/replay_inspect.py, written from docs/replay-format.md
# alone) takes the files the game writes: a bot game's replay in format 3 (its check from FNV's
# basis, its states, its clock at the pace) and the format 2 file of the build before.
# Usage: replay_reader.sh REPLAY_TOOL SOURCE_DIR
set -e
tool=$1 src=$2
work=$(mktemp -d /tmp/walzenritt-reader-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$tool" replayfile "$src/tests/replay/data" "$work" 0 10 40 >"$work/bot.txt" 2>&1
python3 "$src/tools/replay_inspect.py" "$work"/toptimelist.replays/*.wzr "$src/tests/data/format2_bot_paused.wzr" |
  tee "$work/out.txt"
grep -q ": format 3, .* 1 pauses, .*taken$" "$work/out.txt"
grep -q "format2_bot_paused.wzr: format 2, 8.65 s, 215 passes (41 paused in 1 pauses, 0 of them away), 0 states" "$work/out.txt"
