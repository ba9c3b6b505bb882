#!/bin/sh
# The browser build's tests: installs what is missing (Debian packages and, from the lock
# file, playwright-core; no browser is downloaded: Debian's Chromium is driven), builds the
# site (tools/web.sh --build) and plays it in headless Chromium (tests/web/).
# Pictures of each run, and of any failure, go to build/web-test/.
set -e
cd "$(dirname "$0")/.."
sh tools/web.sh --build
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
cd tests/web
node --test --test-concurrency=1 --test-timeout=300000
# The world board from the page (the Linux build's server and bot, where they are built).
if [ -x ../../build/test/walzenritt-board ] && [ -x ../../build/test/tests/walzenritt_replay ]; then
  BOARD_SERVER="$PWD/../../build/test/walzenritt-board" REPLAY_TOOL="$PWD/../../build/test/tests/walzenritt_replay" \
    bash board.sh
fi
