#!/bin/sh
# A signal ends a long verification within a second, not verified (exit code 1): the bot's
# game of 507 s (tests/data/bot_idle_10000.wzr, recorded with
# `walzenritt_replay replayfile . OUT 10000`), and SIGTERM, SIGINT and SIGHUP each sent a
# moment into its verification. A machine that verifies it before the signal arrives skips.
set -e
game="$1"
replay="$2"
work=$(mktemp -d /tmp/walzenritt-signal-XXXXXX)
trap 'rm -rf "$work"' EXIT
for sig in TERM INT HUP; do
  start=$(date +%s%N)
  "$game" --verify "$replay" >"$work/out.txt" 2>&1 &
  pid=$!
  sleep 0.2
  kill -"$sig" "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" || rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "SIG$sig: exit $rc after ${ms} ms: $(tail -1 "$work/out.txt")"
  if [ "$rc" -eq 0 ]; then echo "verified before the signal: too fast a machine to tell"; exit 77; fi
  [ "$rc" -eq 1 ] || { echo "exit code $rc, not 1"; exit 1; }
  grep -q "not verified: the verification was stopped" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
  [ "$ms" -lt 1000 ] || { echo "took ${ms} ms"; exit 1; }
done
