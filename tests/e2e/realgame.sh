#!/bin/bash
# A real game, recorded by the real executable, verifies: its clock keeps the game's pace
# through pauses, a focus lost and a slow machine.
#
# realgame_bot.py plays the game in the window from start to end with keys (it sees the field
# in the running process's memory): the game reads them through SDL on its own clock. On the
# way it pauses the game twice with P and gives the keyboard to another window once (the pause
# while away); meanwhile `stress` keeps every core of the machine busy beside it. The best
# time's replay is exported with --export-replay 1, verified with --verify, and read by
# tools/replay_inspect.py (the format document's reader) for the clock's least lead over the
# pace, which the test prints.
. "$(dirname "$0")/lib.sh"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in python3 gdb stress; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/deps.sh test installs it)"
done

STRESS_PID=""
trap '[ -n "$STRESS_PID" ] && end_pid "$STRESS_PID"; cleanup' EXIT
start_x
cores=$(nproc)
stress --cpu "$((cores + 1))" --timeout 240 >/dev/null 2>&1 &
STRESS_PID=$!

# The bot starts the game itself (reading a process's memory needs it to be the game's parent).
(cd "$GAME_DIR" && exec python3 "$here/realgame_bot.py" "$GAME" "$WORK/bot.log") &
GAME_PID=$!
code=""
for _ in $(seq 1 2400); do
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    wait "$GAME_PID"
    code=$?
    GAME_PID=""
    break
  fi
  sleep 0.1
done
end_pid "$STRESS_PID"
STRESS_PID=""
cat "$WORK/bot.log"
[ -n "$code" ] || fail "the game did not end within 240 s"
[ "$code" = 0 ] || fail "the game or its player ended with $code: $(tail -5 "$WORK/bot.log")"
grep -q "focus to another window" "$WORK/bot.log" || fail "the game ended before the focus went away"
grep -q "P again" "$WORK/bot.log" || fail "the game ended before it was paused"

mkdir -p "$WORK/export"
(cd "$GAME_DIR" && "$GAME" --export-replay 1 "$WORK/export") >"$WORK/export.txt" 2>&1 ||
  fail "no replay exported: $(cat "$WORK/export.txt")"
replay=$(ls "$WORK"/export/*.wzr)
"$GAME" --verify "$replay" >"$WORK/verify.txt" 2>&1
rc=$?
cat "$WORK/verify.txt"
python3 "$here/../../tools/replay_inspect.py" "$replay" >"$WORK/inspect.txt" ||
  fail "the document's reader refuses it: $(cat "$WORK/inspect.txt")"
cat "$WORK/inspect.txt"
[ "$rc" = 0 ] && grep -qx verified "$WORK/verify.txt" || fail "the real game does not verify"
# The pauses are in it: two by P and one while away.
pauses=$(sed -n 's/.* in \([0-9]*\) pauses, \([0-9]*\) of them away.*/\1 \2/p' "$WORK/inspect.txt")
[ "${pauses% *}" = 3 ] && [ "${pauses#* }" -gt 0 ] || fail "not three pauses, one away: $pauses"
echo "e2e realgame: ok"
