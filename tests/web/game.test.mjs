// game.test.mjs -- the browser build played in a real Chromium: the start overlay, the title,
// a game driven with held keys, a name kept in the site's storage over a reload, the end
// picture and the way back to the overlay.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { asset, browser, compare, key, openGame, save, scaled, serve, sleep, untilClose, waitForOverlay } from './lib.mjs';

// The full-screen button sits over the picture's bottom right corner.
const button = { x: 640, y: 540, w: 160, h: 60 };
// The tank stands here when a game starts (its hull and turret, in game pixels).
const tankAtStart = { x: 100, y: 100, w: 130, h: 90 };
const store = '/walzenritt/toptimelist.ttt';

// The best-times file's 140 bytes: names, times in hundredths, check words.
function table(rows) {
  const bytes = new Uint8Array(140);
  const view = new DataView(bytes.buffer);
  rows.forEach(([name, time], i) => {
    for (let c = 0; c < name.length; c++) bytes[20 * i + c] = name.charCodeAt(c);
    view.setInt32(100 + 4 * i, time, true);
    view.setUint32(120 + 4 * i, (0x5a17c3e9 - time) >>> 0, true);
  });
  return bytes;
}

function rowsOf(bytes) {
  const view = new DataView(Uint8Array.from(bytes).buffer);
  const rows = [];
  for (let i = 0; i < 5; i++) {
    const name = String.fromCharCode(...bytes.slice(20 * i, 20 * i + 15)).replace(/\0.*$/s, '');
    const time = view.getInt32(100 + 4 * i, true);
    const ok = ((view.getUint32(120 + 4 * i, true) + time) >>> 0) === 0x5a17c3e9;
    rows.push({ name, time, ok });
  }
  return rows;
}

const readStore = (page, path) => page.evaluate((p) => {
  try { return Array.from(Module.FS.readFile(p)); } catch { return null; }
}, path);

// Puts a file into the site's storage, as a game's save leaves it (the page's folder, then
// IndexedDB), before the game reads it.
const writeStore = (page, path, bytes) => page.evaluate(async ({ path, bytes }) => {
  Module.FS.writeFile(path, Uint8Array.from(bytes));
  await new Promise((resolve) => Module.FS.syncfs(false, resolve));
}, { path, bytes: Array.from(bytes) });

// Five slow rows: a round given up with F3 (999999 s) beats them.
const slow = 2000000000;
const slowRows = () => table([['SLOW1', slow], ['SLOW2', slow], ['SLOW3', slow], ['SLOW4', slow], ['SLOW5', slow]]);

// On the best times after a round given up with F3: types `letters` (quick taps: a key held
// past 200 ms repeats its letter), closes the entry and waits until the save is stored.
async function giveUpAndName(page, letters) {
  await key(page, 'Enter');
  await sleep(800);
  await key(page, 'F3');
  await sleep(800);
  for (const k of letters) {
    await key(page, k, 60);
    await sleep(250);
  }
  const saves = await page.evaluate(() => Module.storeSaves);
  await key(page, 'Enter');
  await page.waitForFunction((n) => Module.storeSaves > n && Module.storePending === 0, saves, { timeout: 10000 });
}

describe('the browser build', () => {
  let server, b;
  before(async () => {
    server = await serve();
    b = await browser();
  });
  after(async () => {
    await b?.close();
    server?.stop();
  });

  test('the page asks for a click, then shows the title with sound running and no console errors', async () => {
    const { page, lab, problems } = b;
    // The page makes the music itself before it asks for the click; a failure is told.
    const musicProblems = [];
    page.on('console', (m) => { if (/music/i.test(m.text())) musicProblems.push(m.text()); });
    await openGame(page, server.url);
    save('overlay', await page.screenshot());
    assert.equal(await page.evaluate(() => Module.SDL2?.audioContext?.state), undefined,
      'no sound before the click');
    await page.mouse.click(400, 300);
    // One canvas pixel to one screen pixel here: the picture as generated, its channels cut
    // to 5-6-5 bits (at most 7 apart), nowhere more than 8 apart.
    const { shot, d } = await untilClose(page, lab, 'title', asset('BMP_STARTUP'), { skip: [button] });
    save('title', shot);
    assert.ok(d.max <= 8 && d.mean <= 4, `title differs: ${JSON.stringify(d)}`);
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
    assert.deepEqual(problems, []);
    assert.deepEqual(musicProblems, []);
  });

  test('F12 offers the picture as a PNG download, 800 x 600, as the page shows it', async () => {
    const { page, lab, problems } = b;
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 15000 }), key(page, 'F12')]);
    assert.match(download.suggestedFilename(), /^walzenritt-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$/);
    const png = readFileSync(await download.path());
    save('f12', png);
    const view = new DataView(png.buffer, png.byteOffset);
    assert.deepEqual([view.getUint32(16), view.getUint32(20)], [800, 600], 'the PNG is not 800 x 600');
    const d = await compare(lab, png, await page.screenshot(), { skip: [button], limit: 2 });
    assert.ok(d.max <= 2, `the PNG differs from the page: ${JSON.stringify(d)}`);
    assert.deepEqual(problems, []);
  });

  test('Return starts a game, and the tank moves with the arrows only', async () => {
    const { page, lab } = b;
    await key(page, 'Enter');
    await sleep(600);
    const still = await page.screenshot();
    save('game-start', still);
    assert.ok((await compare(lab, still, asset('BMP_STARTUP'))).mean > 10, 'the title is still up');
    await sleep(1000);
    const later = await page.screenshot();
    const idle = await compare(lab, still, later, { rect: tankAtStart });
    await key(page, 'ArrowUp', 1000);
    const moved = await page.screenshot();
    save('game', moved);
    const driven = await compare(lab, still, moved, { rect: tankAtStart });
    assert.ok(idle.mean < 3, `the tank moved on its own: ${JSON.stringify(idle)}`);
    assert.ok(driven.mean > 3 * idle.mean + 10, `the arrows did not move the tank: ${JSON.stringify(driven)}`);
    assert.equal(await page.evaluate(() => document.pointerLockElement?.id), 'canvas', 'the mouse is not the game\'s');
  });

  test('F11 and Alt+Enter switch full screen; away from the page the game stands still', async () => {
    const { page, lab } = b;
    const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
    await key(page, 'F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.down('Alt');
    await key(page, 'Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.down('Alt');
    await key(page, 'Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await fullscreen(), 'stage');
    await key(page, 'F11');
    await page.waitForFunction(() => document.fullscreenElement === null);

    // Away: the focus elsewhere, or the tab behind another one.
    const frozen = async (leave, back) => {
      await page.evaluate(leave);
      await sleep(500);
      const a = await page.screenshot();
      await sleep(1000);
      const b2 = await page.screenshot();
      await page.evaluate(back);
      await sleep(1000);
      const c = await page.screenshot();
      return [(await compare(lab, a, b2)).mean, (await compare(lab, b2, c)).mean];
    };
    const [blurred, refocused] = await frozen(() => window.dispatchEvent(new Event('blur')),
      () => window.dispatchEvent(new Event('focus')));
    assert.ok(blurred < 0.5 && refocused > 1, `focus: ${blurred} while away, ${refocused} after`);
    const setHidden = (hidden) => {
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    const [hidden, shown] = await frozen(`(${setHidden})(true)`, `(${setHidden})(false)`);
    assert.ok(hidden < 0.5 && shown > 1, `visibility: ${hidden} while hidden, ${shown} after`);
  });

  test('Escape shows the end picture, then the page offers another game', async () => {
    const { page, lab, problems } = b;
    await key(page, 'Escape');
    await untilClose(page, lab, 'end', asset('BMP_END'), { skip: [button] });
    await key(page, 'Space');  // a key ends the end picture early
    await waitForOverlay(page, 15000);
    assert.match(await page.textContent('#overlay'), /again/);
    await page.keyboard.press('Enter');
    await untilClose(page, lab, 'title-again', asset('BMP_STARTUP'), { skip: [button] });
    assert.deepEqual(problems, []);
  });

  test('a name entered after F3 is kept in the site\'s storage and shown after a reload', async () => {
    const { page, lab, problems } = b;
    await openGame(page, server.url);
    await writeStore(page, store, slowRows());
    await page.mouse.click(400, 300);
    await untilClose(page, lab, 'title-seeded', asset('BMP_STARTUP'), { skip: [button] });
    await giveUpAndName(page, ['KeyW', 'KeyE', 'KeyB']);
    const named = await page.screenshot();
    save('besttimes', named);

    await openGame(page, server.url);  // a reload: the folder comes back from the site's storage
    const rows = rowsOf(await readStore(page, store));
    // Return leaves a space where the cursor blinked.
    assert.deepEqual(rows[0], { name: 'WEB ', time: 99999900, ok: true });
    assert.deepEqual(rows.slice(1).map((r) => r.name), ['SLOW1', 'SLOW2', 'SLOW3', 'SLOW4']);
    // And the game shows it: the first row looks as it did before the reload.
    await page.mouse.click(400, 300);
    await untilClose(page, lab, 'title-reloaded', asset('BMP_STARTUP'), { skip: [button] });
    await key(page, 'Enter');
    await sleep(800);
    await key(page, 'F3');
    const firstRow = { x: 20, y: 200, w: 740, h: 44 };
    await untilClose(page, lab, 'besttimes-reloaded', named, { rect: firstRow, mean: 2 });
    assert.deepEqual(problems, []);
  });

  test('a damaged stored file is read as on the desktop and left as it was by a game that entered nothing', async () => {
    const { page, lab, problems } = b;
    await openGame(page, server.url);
    const bytes = table([['KEPT', 1234]]);
    bytes[100] ^= 0x55;  // the first row's time no longer matches its check word
    await page.evaluate(({ path, bytes }) => Module.FS.writeFile(path, Uint8Array.from(bytes.slice(0, 137))),
      { path: store, bytes: Array.from(bytes) });
    await page.mouse.click(400, 300);
    await untilClose(page, lab, 'title-damaged', asset('BMP_STARTUP'), { skip: [button] });
    await key(page, 'Escape');
    await untilClose(page, lab, 'end-damaged', asset('BMP_END'), { skip: [button] });
    await page.waitForFunction(() => Module.storePending === 0);
    const kept = await readStore(page, store);
    assert.deepEqual(kept, Array.from(bytes.slice(0, 137)));
    assert.equal(await page.evaluate(() => Module.storeSaves), 0, 'nothing written to the site\'s storage');
    assert.deepEqual(problems, []);
  });

  test('two pages of the site, both on the title, each enter a row: the stored table keeps both', async () => {
    const { page, lab, context, problems } = b;
    await openGame(page, server.url);
    await writeStore(page, store, slowRows());
    const other = await context.newPage();
    const otherProblems = [];
    other.on('console', (m) => { if (m.type() === 'error') otherProblems.push(m.text()); });
    other.on('pageerror', (e) => otherProblems.push(e.message));
    await openGame(other, server.url);
    // Both games start and read the table; then the first enters AAA, the other BBB.
    for (const p of [page, other]) {
      await p.bringToFront();
      await p.mouse.click(400, 300);
      await untilClose(p, lab, 'title-two-pages', asset('BMP_STARTUP'), { skip: [button] });
    }
    await page.bringToFront();
    await giveUpAndName(page, ['KeyA', 'KeyA', 'KeyA']);
    await other.bringToFront();
    await giveUpAndName(other, ['KeyB', 'KeyB', 'KeyB']);
    // After its save the other page's folder holds the stored table.
    const shown = rowsOf(await readStore(other, store));
    await other.close();

    await openGame(page, server.url);  // a third look: the page loaded again from the storage
    const rows = rowsOf(await readStore(page, store));
    assert.deepEqual(rows.map((r) => r.name), ['AAA ', 'BBB ', 'SLOW1', 'SLOW2', 'SLOW3']);
    assert.ok(rows.every((r) => r.ok));
    assert.deepEqual(shown, rows);
    assert.deepEqual(problems, []);
    assert.deepEqual(otherProblems, []);
  });

  test('a gamepad, as the browser reports it, starts a game with Start and quits with Back', async () => {
    const { page, lab, context, problems } = b;
    // A pad of the standard layout, there from the start; its buttons are pressed from here.
    await context.addInitScript(() => {
      const button = (down) => ({ pressed: down, touched: down, value: down ? 1 : 0 });
      const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
        timestamp: 1, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => button(false)) };
      navigator.getGamepads = () => [pad, null, null, null];
      window.padButton = (i, down) => {
        pad.buttons[i] = button(down);
        pad.timestamp++;
      };
    });
    const press = async (i) => {
      await page.evaluate((n) => window.padButton(n, true), i);
      await sleep(150);
      await page.evaluate((n) => window.padButton(n, false), i);
    };
    await openGame(page, server.url);
    await page.mouse.click(400, 300);
    await untilClose(page, lab, 'title-pad', asset('BMP_STARTUP'), { skip: [button] });
    await press(9);  // Start
    await sleep(800);
    assert.ok((await compare(lab, await page.screenshot(), asset('BMP_STARTUP'))).mean > 10, 'Start did not start a game');
    await press(8);  // Back
    await untilClose(page, lab, 'end-pad', asset('BMP_END'), { skip: [button] });
    assert.deepEqual(problems, []);
  });
});

describe('the browser build in a 1920 x 1080 page', () => {
  let server, b;
  before(async () => {
    server = await serve();
    b = await browser({ width: 1920, height: 1080 });
  });
  after(async () => {
    await b?.close();
    server?.stop();
  });

  test('the canvas keeps 800 x 600 pixels, the page scales it to 1440 x 1080 in black bars, the mouse moves the pointer in game pixels, a click in a bar is the game\'s', async () => {
    const { page, lab, problems } = b;
    await openGame(page, server.url);
    await page.mouse.click(960, 540);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, box: { x: r.x, y: r.y, w: r.width, h: r.height } };
    });
    assert.deepEqual(canvas, { w: 800, h: 600, box: { x: 240, y: 0, w: 1440, h: 1080 } });
    // Nearest pixel: each game pixel a block of one or two screen pixels (the bars black).
    const expected = await scaled(lab, asset('BMP_STARTUP'), 1920, 1080, canvas.box);
    const corner = { x: 1680, y: 1000, w: 240, h: 80 };  // the full-screen button
    const { shot, d } = await untilClose(page, lab, 'title-1920', expected, { skip: [corner], mean: 3 });
    save('title-1920', shot);
    assert.ok(d.over < 0.05, `the scaled title differs: ${JSON.stringify(d)}`);

    // In play the pointer is pushed into the top left corner, then moved by page pixels that
    // are 400 x 300 game pixels: it stands in the middle of the picture. Then 200 game pixels
    // to the left and back. The cars may drive through a box, never take the pointer away.
    await key(page, 'Enter');
    await sleep(800);
    let x = 960, y = 540;
    const move = async (dx, dy, steps = 10) => {
      for (let i = 0; i < steps; i++) {
        x += dx / steps;
        y += dy / steps;
        await page.mouse.move(x, y);
        await sleep(20);
      }
      await sleep(150);
      return page.screenshot();
    };
    await move(-3000, -3000);
    const middle = await move(400 * 1.8, 300 * 1.8);
    const left = await move(-200 * 1.8, 0);
    const back = await move(200 * 1.8, 0);
    save('pointer-1920', middle);
    const atMiddle = { x: 960 - 20, y: 540 - 20, w: 40, h: 40 };
    const atLeft = { x: 600 - 20, y: 540 - 20, w: 40, h: 40 };
    const away = (await compare(lab, middle, left, { rect: atMiddle })).mean;
    const returned = (await compare(lab, left, back, { rect: atMiddle })).mean;
    const arrived = (await compare(lab, middle, left, { rect: atLeft })).mean;
    assert.ok(away > 3 && returned > 3 && arrived > 3,
      `the pointer is not where the mouse put it: ${JSON.stringify({ away, returned, arrived })}`);
    // The pointer let go (as Escape lets it go in a browser's window): a click in a bar
    // gives it back to the game, as a click on the picture does.
    await page.evaluate(() => document.exitPointerLock());
    await page.waitForFunction(() => document.pointerLockElement === null);
    await page.mouse.click(100, 540);
    await page.waitForFunction(() => document.pointerLockElement?.id === 'canvas', null, { timeout: 5000 });
    assert.deepEqual(problems, []);
  });
});
