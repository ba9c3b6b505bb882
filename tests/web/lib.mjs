// lib.mjs -- the browser build under Debian's Chromium: the server, the browser, held keys,
// pictures compared by their pixels.
//
//   WEB_DIR  the built site (build/web)    ASSETS  the generated pictures (BMP_*.bmp)
//   OUT      where pictures of a failure and the screenshots go
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webDir = process.env.WEB_DIR || join(repo, 'build', 'web');
export const assets = process.env.ASSETS || join(repo, 'build', 'web-cmake', 'host-assets', 'generated', 'assets');
export const out = process.env.OUT || join(repo, 'build', 'web-test');
mkdirSync(out, { recursive: true });

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Our own server on a free port; resolves to { url, stop }.
export function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [join(repo, 'tools', 'web_serve.mjs'), webDir, '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /Play: (\S+)/.exec(text);
      if (m) resolve({ url: m[1], stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

// Debian's Chromium, headless, with a profile of its own that nothing else shares; resolves
// to { context, page, problems, profile, close }. `problems` collects console errors and page
// errors; `profile` is the profile's folder.
export async function browser({ width = 800, height = 600 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'walzenritt-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width, height },
  });
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  const lab = await context.newPage();  // decodes and compares pictures, away from the game
  await page.bringToFront();
  return {
    context, page, lab, problems, profile,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Loads the page and waits until its start overlay asks for the player.
export async function openGame(page, url) {
  await page.goto(url);
  await waitForOverlay(page);
}

export async function waitForOverlay(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const overlay = document.getElementById('overlay');
    return !overlay.hidden && /Click or press a key/.test(overlay.textContent);
  }, null, { timeout });
}

// A key held as a person holds it.
export async function key(page, name, holdMs = 150) {
  await page.keyboard.down(name);
  await sleep(holdMs);
  await page.keyboard.up(name);
}

export function save(name, png) {
  const path = join(out, name + '.png');
  writeFileSync(path, png);
  return path;
}

// Compares two pictures (PNG or BMP bytes) inside `rect` ({x, y, w, h}; all when missing),
// leaving out `skip` rectangles: { mean, max } of the absolute channel differences (0..255)
// and `over`, the share of pixels with a channel more than `limit` apart.
export async function compare(lab, a, b, { rect, skip = [], limit = 8 } = {}) {
  const type = (bytes) => (bytes[0] === 0x42 && bytes[1] === 0x4d ? 'image/bmp' : 'image/png');
  return lab.evaluate(async ({ a, b, rect, skip, limit }) => {
    async function load(url) {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height);
    }
    const [pa, pb] = await Promise.all([load(a), load(b)]);
    const r = rect || { x: 0, y: 0, w: Math.min(pa.width, pb.width), h: Math.min(pa.height, pb.height) };
    let sum = 0, max = 0, over = 0, n = 0;
    for (let y = r.y; y < r.y + r.h; y++) {
      for (let x = r.x; x < r.x + r.w; x++) {
        if (skip.some((s) => x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h)) continue;
        const ia = (y * pa.width + x) * 4, ib = (y * pb.width + x) * 4;
        let worst = 0;
        for (let c = 0; c < 3; c++) {
          const d = Math.abs(pa.data[ia + c] - pb.data[ib + c]);
          sum += d;
          worst = Math.max(worst, d);
        }
        max = Math.max(max, worst);
        if (worst > limit) over++;
        n++;
      }
    }
    return { mean: sum / (3 * n), max, over: over / n };
  }, {
    a: `data:${type(a)};base64,${Buffer.from(a).toString('base64')}`,
    b: `data:${type(b)};base64,${Buffer.from(b).toString('base64')}`,
    rect, skip, limit,
  });
}

// A picture (PNG or BMP bytes) as a page of `width` x `height` shows it scaled into `box`
// ({x, y, w, h}) with nearest pixel, black around it: PNG bytes.
export async function scaled(lab, bytes, width, height, box) {
  const type = bytes[0] === 0x42 && bytes[1] === 0x4d ? 'image/bmp' : 'image/png';
  const png = await lab.evaluate(async ({ url, width, height, box }) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = new OffscreenCanvas(width, height);
    const g = c.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, width, height);
    g.imageSmoothingEnabled = false;
    g.drawImage(img, box.x, box.y, box.w, box.h);
    const blob = await c.convertToBlob({ type: 'image/png' });
    const data = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }, { url: `data:${type};base64,${Buffer.from(bytes).toString('base64')}`, width, height, box });
  return Buffer.from(png, 'base64');
}

export function asset(name) {
  return readFileSync(join(assets, name + '.bmp'));
}

// Takes screenshots until one is within `mean` of `expected`; returns it, or throws after
// saving the last one beside the expected picture.
export async function untilClose(page, lab, name, expected, { mean = 4, timeout = 15000, ...how } = {}) {
  const end = Date.now() + timeout;
  let shot, d;
  for (;;) {
    shot = await page.screenshot();
    d = await compare(lab, shot, expected, how);
    if (d.mean <= mean) return { shot, d };
    if (Date.now() > end) break;
    await sleep(250);
  }
  save(name + '.produced', shot);
  writeFileSync(join(out, name + '.expected' + (expected[0] === 0x42 ? '.bmp' : '.png')), expected);
  throw new Error(`${name}: the picture is not the expected one (mean difference ${d.mean.toFixed(2)})`);
}
