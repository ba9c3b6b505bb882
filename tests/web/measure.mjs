// measure.mjs -- what the browser build costs a player, measured in Debian's Chromium (a
// measuring script, not a test): the bytes sent, the time from the click to the first title
// frame, and how evenly frames follow each other in play (50 ms) and on the best-times
// screen (40 ms), in a page of the given size, in Chromium without a GPU (lib.mjs starts it
// with --disable-gpu). Build first (sh tools/web.sh --build), then:
//   node tests/web/measure.mjs [loads=5] [playSeconds=20] [page=1920x1080]
// PAGE_NICE=-10 gives the browser's threads that priority for the play and the best times
// (as root), so that a shared machine's other work waits as on a quiet machine.
// A frame's time is when the game's first drawing call of that frame reaches the canvas
// (a 2D context's picture put, or a WebGL draw). The machine's load is printed with the
// figures: on a busy machine the page waits for the processor and frames come late.
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg, setPriority } from 'node:os';

import { browser, key, openGame, serve, sleep } from './lib.mjs';

const loads = Number(process.argv[2] || 5);
const playSeconds = Number(process.argv[3] || 20);
const [width, height] = (process.argv[4] || '1920x1080').split('x').map(Number);

// Before the page's own scripts: notes the time of every drawing call that reaches the
// game's canvas (WebGL draws, or a 2D context's pictures put or drawn), which kind of
// context it was, and the time of every press of a mouse button or a key. `pictureTimes`
// leaves out pictures put that are black all over (the new window's first present).
function watchDrawing() {
  window.drawTimes = [];
  window.pictureTimes = [];
  const black = (image) => {
    if (!(image instanceof ImageData)) return false;
    for (let i = 0; i < image.data.length; i += 4 * 997) {
      if (image.data[i] || image.data[i + 1] || image.data[i + 2]) return false;
    }
    return true;
  };
  window.inputTimes = [];
  window.drawKind = null;
  for (const type of ['mousedown', 'keydown']) {
    window.addEventListener(type, () => window.inputTimes.push(performance.now()), true);
  }
  const calls = { webgl: ['drawArrays', 'drawElements'], '2d': ['putImageData', 'drawImage'] };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    const ctx = getContext.call(this, kind, ...rest);
    const names = calls[/webgl/.test(kind) ? 'webgl' : kind];
    if (ctx && names && this.id === 'canvas' && !ctx.watched) {
      ctx.watched = true;
      window.drawKind = kind;
      for (const name of names) {
        const draw = ctx[name].bind(ctx);
        ctx[name] = (...args) => {
          const now = performance.now();
          window.drawTimes.push(now);
          if (!black(args[0])) window.pictureTimes.push(now);
          return draw(...args);
        };
      }
    }
    return ctx;
  };
}

// Frames: drawing calls closer than 10 ms to the one before belong to the same frame.
function frameStarts(times) {
  const starts = [];
  for (const t of times) if (!starts.length || t - starts[starts.length - 1] > 10) starts.push(t);
  return starts;
}

function pacing(starts, tick) {
  const lengths = starts.slice(1).map((t, i) => t - starts[i]);
  const histogram = {};
  for (const d of lengths) histogram[Math.round(d)] = (histogram[Math.round(d)] || 0) + 1;
  const exact = lengths.filter((d) => Math.round(d) === tick).length;
  const near = lengths.filter((d) => Math.abs(Math.round(d) - tick) <= 2).length;
  const fps = lengths.length / ((starts[starts.length - 1] - starts[0]) / 1000);
  return { frames: lengths.length, exact, share: exact / lengths.length, near: near / lengths.length, fps, histogram };
}

// This browser's processes: the browser started with our profile and every process below
// it (Linux's /proc), each with its kind and its processor time so far (ms).
function browserProcesses(profile) {
  const procs = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.push({ pid: Number(pid), ppid: Number(f[1]), ms: (Number(f[11]) + Number(f[12])) * 10, cmd });
    } catch { /* gone meanwhile */ }
  }
  const mine = new Set(procs.filter((p) => p.cmd.includes(profile) && !p.cmd.includes('--type=')).map((p) => p.pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const p of procs) if (!mine.has(p.pid) && mine.has(p.ppid)) { mine.add(p.pid); grew = true; }
  }
  return procs.filter((p) => mine.has(p.pid)).map((p) => ({ ...p,
    kind: p.cmd.includes('--type=gpu-process') ? 'gpu' : p.cmd.includes('--type=renderer') ? 'page' : 'rest' }));
}

function processorTime(profile) {
  const time = { gpu: 0, page: 0, rest: 0 };
  for (const p of browserProcesses(profile)) time[p.kind] += p.ms;
  return time;
}

// PAGE_NICE=-10: every thread of the browser at that priority (root only), so that other
// work on a shared machine waits for the page as if the machine were quiet.
function favour(profile, nice) {
  let done = 0, refused = 0;
  for (const p of browserProcesses(profile)) {
    for (const tid of readdirSync(`/proc/${p.pid}/task`)) {
      try {
        setPriority(Number(tid), nice);
        done++;
      } catch { refused++; }  // not allowed (not root), or the thread ended meanwhile
    }
  }
  return { done, refused };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The machine's load average and, where the kernel tells it, the share of the last 10 and
// 60 s in which some task waited for a processor (0% is a quiet machine).
const load = () => {
  let waited = '';
  try {
    const m = /some avg10=([\d.]+) avg60=([\d.]+)/.exec(readFileSync('/proc/pressure/cpu', 'utf8'));
    if (m) waited = `; tasks waited for a processor ${m[1]}% of the last 10 s, ${m[2]}% of the last 60 s`;
  } catch { /* no pressure information */ }
  return `${loadavg().map((l) => l.toFixed(2)).join(' ')} (1, 5, 15 minutes)${waited}`;
};
console.log(`Load average before: ${load()}`);
const server = await serve();
const b = await browser({ width, height });
try {
  const { page, context } = b;
  await context.addInitScript(watchDrawing);

  // The bytes as Chromium received them (it asks for brotli; the server has the copies).
  const sent = [];
  page.on('requestfinished', async (request) => {
    const sizes = await request.sizes();
    const response = await request.response();
    sent.push({ url: new URL(request.url()).pathname, bytes: sizes.responseBodySize,
      encoding: (await response.allHeaders())['content-encoding'] || 'none' });
  });

  const firstFrame = [];
  for (let i = 0; i < loads; i++) {
    sent.length = 0;
    await openGame(page, server.url);
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => window.pictureTimes.length > 0, null, { timeout: 30000 });
    firstFrame.push(await page.evaluate(() => window.pictureTimes[0] - window.inputTimes[0]));
  }
  await sleep(500);
  // Whether a GPU drew: Chromium is started with --disable-gpu (lib.mjs); WebGL then runs on
  // SwiftShader, the processor's own renderer.
  const where = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    const c = document.getElementById('canvas'), box = c.getBoundingClientRect();
    return { webgl: gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'none',
      kind: window.drawKind, canvas: `${c.width}x${c.height}`, box: `${box.width}x${box.height}`,
      ratio: devicePixelRatio };
  });
  const gpu = /swiftshader|llvmpipe|software/i.test(where.webgl) || where.webgl === 'none' ? 'no GPU' : 'a GPU';
  console.log(`Page ${width}x${height}: ${gpu} (WebGL renderer: ${where.webgl}); the game draws through`,
    `${where.kind} into a canvas of ${where.canvas} pixels shown as ${where.box} CSS pixels (device pixel ratio ${where.ratio})`);
  const total = sent.reduce((sum, s) => sum + s.bytes, 0);
  console.log('Sent to the browser:', sent.map((s) => `${s.url} ${(s.bytes / 1024).toFixed(0)} KB (${s.encoding})`).join(', '),
    `= ${(total / 1024 / 1024).toFixed(2)} MB`);
  console.log(`First title frame after the click, ${loads} loads: median ${median(firstFrame).toFixed(0)} ms,`,
    `at most ${Math.max(...firstFrame).toFixed(0)} ms (${firstFrame.map((t) => t.toFixed(0)).join(', ')})`);

  // Play: the tank stands, the cars drive.
  await key(page, 'Enter');
  await sleep(1000);
  if (process.env.PAGE_NICE) {
    const { done, refused } = favour(b.profile, Number(process.env.PAGE_NICE));
    console.log(`PAGE_NICE: ${done} of the browser's threads run at nice ${process.env.PAGE_NICE}` +
      (refused ? `, ${refused} refused it` : ''));
  }
  await page.evaluate(() => { window.drawTimes = []; });
  const before = processorTime(b.profile);
  await sleep(playSeconds * 1000);
  const used = processorTime(b.profile);
  const play = pacing(frameStarts(await page.evaluate(() => window.drawTimes)), 50);
  const share = (kind) => `${(100 * (used[kind] - before[kind]) / (playSeconds * 1000)).toFixed(0)}%`;
  const all = Object.keys(used).reduce((sum, k) => sum + used[k] - before[k], 0);
  console.log(`Chromium's processor time in play: ${(100 * all / (playSeconds * 1000)).toFixed(0)}% of a core`,
    `(the page ${share('page')}, the GPU process ${share('gpu')}, the rest ${share('rest')})`);
  console.log(`Playing frames: ${play.exact} of ${play.frames} lasted 50 ms (${(100 * play.share).toFixed(1)}%),`,
    `${(100 * play.near).toFixed(1)}% within 2 ms, ${play.fps.toFixed(1)} frames a second;`,
    'lengths in ms:', JSON.stringify(play.histogram));

  await key(page, 'F3');
  await sleep(1000);
  await page.evaluate(() => { window.drawTimes = []; });
  await sleep(playSeconds * 500);
  const table = pacing(frameStarts(await page.evaluate(() => window.drawTimes)), 40);
  console.log(`Best-times frames: ${table.exact} of ${table.frames} lasted 40 ms (${(100 * table.share).toFixed(1)}%),`,
    `${(100 * table.near).toFixed(1)}% within 2 ms, ${table.fps.toFixed(1)} frames a second;`,
    'lengths in ms:', JSON.stringify(table.histogram));
  console.log(`Load average after: ${load()}`);
} finally {
  await b.close();
  server.stop();
}
