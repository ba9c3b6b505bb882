// The board's web page in Debian's Chromium, headless: the rows show, the player's own row
// shows once the page knows the key, a replay downloads whole.
//   node page.mjs URL EXPECT.json OUTDIR
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { chromium } = createRequire(join(repo, 'tests', 'web', 'package.json'))('playwright-core');
const [url, expectFile, out] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectFile, 'utf8'));

function fail(why) {
  console.error('page test: ' + why);
  process.exitCode = 1;
}

const profile = mkdtempSync(join(tmpdir(), 'walzenritt-board-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  acceptDownloads: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  viewport: { width: 900, height: 700 },
});
try {
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(url);
  await page.waitForFunction((n) => document.querySelectorAll('#board tbody tr').length === n,
    expected.rows.length, { timeout: 30000 });
  const rows = await page.$$eval('#board tbody tr', (trs) => trs.map((tr) =>
    [...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent)));
  const want = expected.rows.map((r) => [String(r.rank), r.name, r.time]);
  if (JSON.stringify(rows) !== JSON.stringify(want)) fail(`rows ${JSON.stringify(rows)}, expected ${JSON.stringify(want)}`);
  if (await page.isVisible('#mine')) fail('an own row shows without a key');
  await page.screenshot({ path: join(out, 'board.png') });

  // The player's key in the site's storage: the own row shows, marked.
  await page.evaluate((k) => localStorage.setItem('walzenritt.playerKey', k), expected.key);
  await page.reload();
  await page.waitForSelector('#mine tr.mine', { timeout: 30000 });
  const own = await page.$eval('#mine tr.mine', (tr) => tr.querySelectorAll('td')[1].textContent);
  if (own !== expected.ownName) fail(`own row ${own}, expected ${expected.ownName}`);
  await page.screenshot({ path: join(out, 'board-own.png') });

  // The first row's replay downloads, byte for byte.
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 30000 }),
    page.click('#board tbody tr:first-child a.replay'),
  ]);
  const saved = join(out, download.suggestedFilename());
  await download.saveAs(saved);
  const sha = createHash('sha256').update(readFileSync(saved)).digest('hex');
  if (sha !== expected.rows[0].sha256) fail(`the download's SHA-256 is ${sha}, expected ${expected.rows[0].sha256}`);
  if (download.suggestedFilename() !== `walzenritt-${expected.rows[0].id}.wzr`) fail(`download named ${download.suggestedFilename()}`);
  if (problems.length) fail('the page reported: ' + problems.join('; '));
  if (!process.exitCode) console.log('page test: board, own row and download as expected');
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
