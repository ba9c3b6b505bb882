// board.test.mjs -- the browser build and the world board: the site served with the board under
// one origin (the page's /api/ handed on to the real board, as a proxy in front of both would),
// the page naming its own site as its board.
//
//   BOARD_URL    the real board (tests/web/board.sh starts it with a PostgreSQL of its own)
//   BOT_REPLAY   a replay file of the bot's finished game (named BOT)
// Without them the tests are skipped.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { asset, browser, compare, key, openGame, save, sleep, untilClose, webDir } from './lib.mjs';

const board = process.env.BOARD_URL;
const replayPath = process.env.BOT_REPLAY;
const repo = join(fileURLToPath(new URL('.', import.meta.url)), '..', '..');

// The site with its board named, served by tools/web_serve.mjs; /api/ goes on to the board.
async function serveWithBoard() {
  const site = mkdtempSync(join(tmpdir(), 'walzenritt-site-'));
  cpSync(webDir, site, { recursive: true });
  const page = readFileSync(join(site, 'index.html'), 'utf8')
    .replace('<meta charset="utf-8">', '<meta charset="utf-8">\n<meta name="walzenritt-board" content="this-site">');
  writeFileSync(join(site, 'index.html'), page);
  rmSync(join(site, 'index.html.gz'), { force: true });
  rmSync(join(site, 'index.html.br'), { force: true });
  const files = await new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [join(repo, 'tools', 'web_serve.mjs'), site, '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /Play: (\S+)/.exec(text);
      if (m) resolve({ url: m[1], child });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
  const front = createServer((req, res) => {
    const to = new URL(req.url, req.url.startsWith('/api/') ? board : files.url);
    const upstream = request(to, { method: req.method, headers: { ...req.headers, host: to.host } }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => res.writeHead(502).end());
    req.pipe(upstream);
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${front.address().port}/`,
    stop: () => {
      front.close();
      files.child.kill('SIGTERM');
      rmSync(site, { recursive: true, force: true });
    },
  };
}

async function boardJson(path) {
  const r = await fetch(board + path);
  return r.json();
}

describe('the world board in the browser', { skip: !board || !replayPath }, () => {
  let server, b;
  before(async () => {
    server = await serveWithBoard();
    b = await browser();
  });
  after(async () => {
    await b?.close();
    server?.stop();
  });

  test('a run waiting in the outbox is sent, the key is kept in the site\'s storage, W shows the world', async () => {
    const { page, lab, problems } = b;
    await openGame(page, server.url);
    const bytes = Array.from(readFileSync(replayPath));
    // Put into the site's storage as the game puts its files there.
    await page.evaluate(async (bytes) => {
      await Module.storeBegin();
      Module.FS.mkdir('/walzenritt/outbox');
      Module.FS.writeFile('/walzenritt/outbox/1766000000-0b0b0b0b~0~0.wzr', Uint8Array.from(bytes));
      await Module.storeEnd(1);
    }, bytes);
    await page.mouse.click(400, 300);
    await untilClose(page, lab, 'board-title', asset('BMP_STARTUP'), { skip: [{ x: 600, y: 540, w: 200, h: 60 }] });
    let rows = [];
    for (let i = 0; i < 120 && rows.length === 0; i++) {
      rows = (await boardJson('/api/v1/board?limit=10')).rows;
      if (rows.length === 0) await sleep(250);
    }
    assert.equal(rows.length, 1, `the board lists no run (the page: ${problems.join('; ')})`);
    assert.equal(rows[0].name, 'BOT');
    assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/walzenritt/outbox')), ['.', '..']);

    // The key: 64 hex digits in the site's storage, and where the board's own page finds it.
    const playerKey = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/walzenritt/board.key')).trim());
    assert.match(playerKey, /^[0-9a-f]{64}$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('walzenritt.playerKey')), playerKey);

    // The best-times screen: F3, the local table, W: the world's.
    await key(page, 'Enter');
    await sleep(800);
    await key(page, 'F3');
    const local = (await untilClose(page, lab, 'board-local', asset('BMP_TOPTIMELIST'),
      { rect: { x: 0, y: 0, w: 800, h: 150 }, mean: 3 })).shot;
    save('board-local', local);
    await key(page, 'KeyW', 80);
    let world, d;
    for (let i = 0; i < 40; i++) {
      world = await page.screenshot();
      // The first row: the rank, ">" for the player's own run, and the name drawn.
      d = await compare(lab, world, asset('BMP_TOPTIMELIST'), { rect: { x: 14, y: 203, w: 130, h: 23 } });
      if (d.over > 0.05) break;
      await sleep(250);
    }
    save('board-world', world);
    assert.ok(d.over > 0.05, 'no first row on the world table');
    const rowsDiffer = await compare(lab, world, local, { rect: { x: 30, y: 200, w: 700, h: 230 } });
    assert.ok(rowsDiffer.over > 0.01, 'the world table looks like the local one');
    const label = await compare(lab, world, asset('BMP_TOPTIMELIST'), { rect: { x: 340, y: 164, w: 140, h: 23 } });
    assert.ok(label.over > 0.02, 'no WORLD label');
    await key(page, 'KeyW', 80);
    await untilClose(page, lab, 'board-back', local, { mean: 1 });

    // A reload: the key comes back from IndexedDB.
    await page.waitForFunction(() => Module.storePending === 0, null, { timeout: 10000 });
    await openGame(page, server.url);
    const again = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/walzenritt/board.key')).trim());
    assert.equal(again, playerKey);
    assert.deepEqual(problems, []);
  });
});

