// The size of the page's first script chunk (the entry script index.html
// names: everything the page runs before it asks for more), and the time
// from start to the first drawn page (the welcome dialog on a first start,
// Home on any later one), as the page marks it ("wendrosil:first-page"):
//   - browser mode: Chromium against `wendrosil --serve`, from navigation to
//     the mark, each run in a fresh browser context (nothing cached);
//   - desktop window: WebKitGTK under a virtual display, from the program's
//     start to the mark, on a first start only (a window started on a home
//     that browser mode prepared doesn't finish booting: left to do).
// Prints figures only (medians of RUNS runs). Give a second build folder to
// print its figures beside this one's with the ratio, for example the build
// of the tree before a change:
//   node bench/startup.mjs [runs] [baseline build folder]
import { spawn, spawnSync } from 'node:child_process';
import { request } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const runs = Number(process.argv[2] ?? 7);
const baselineBuild = process.argv[3];
const thisBuild = process.env.WENDROSIL_BUILD ?? 'build';
const MARK = 'wendrosil:first-page';

// In the page: waits for the mark and answers its time since navigation and
// the epoch time of navigation.
const readMark = `
  const deadline = performance.now() + 60000;
  while (performance.getEntriesByName('${MARK}').length === 0 && performance.now() < deadline)
    await new Promise((done) => setTimeout(done, 5));
  const mark = performance.getEntriesByName('${MARK}')[0];
  return JSON.stringify({ mark: mark ? mark.startTime : null, origin: performance.timeOrigin });
`;

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'wendrosil-bench-'));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'c'), XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'k') };
  return { home, env };
}

async function startServer(exe, env) {
  const server = spawn(exe, ['--serve'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((done) => createInterface({ input: server.stdout }).once('line', done));
  const [origin, token] = url.split('/#token=');
  const call = (name, args = {}) =>
    fetch(`${origin}/ipc/${name}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
  const stop = () => new Promise((done) => (server.once('exit', done), server.kill('SIGTERM')));
  return { url, call, stop };
}

// The entry script's size as the browser mode serves it: its plain bytes,
// and its bytes on the wire to a browser that accepts brotli.
async function firstChunk(exe) {
  const { home, env } = freshHome();
  const server = await startServer(exe, env);
  const origin = server.url.split('/#token=')[0];
  const html = await (await fetch(`${origin}/`)).text();
  const script = /<script type="module"[^>]*src="([^"]+)"/.exec(html)?.[1];
  if (!script) throw new Error('index.html names no entry script');
  const length = (encoding) =>
    new Promise((done, failed) => {
      const asked = request(`${origin}${script}`, { headers: { 'Accept-Encoding': encoding } }, (response) => {
        let bytes = 0;
        response.on('data', (chunk) => (bytes += chunk.length));
        response.on('end', () => done(bytes));
      });
      asked.on('error', failed);
      asked.end();
    });
  const sizes = { name: script.split('/').pop(), plain: await length('identity'), brotli: await length('br') };
  await server.stop();
  rmSync(home, { recursive: true, force: true });
  return sizes;
}

// A home whose first start is behind it and whose last company is a new one,
// so the next start opens that company and shows Home (with no company the
// start would show the company screen, which is not a page).
async function welcomedHome(exe) {
  const fresh = freshHome();
  const server = await startServer(exe, fresh.env);
  await server.call('finish_welcome');
  // A returning user chose to work without an account; the program keeps that
  // choice for the page.
  await server.call('set_page_storage', { changes: { 'wendrosil.withoutAccount': '1' } });
  const made = await server.call('new_company_file', { path: join(fresh.home, 'Bench Co.wendrosil'), name: 'Bench Co' });
  if (!made.ok) throw new Error(`the benchmark's company could not be made: ${await made.text()}`);
  await server.stop();
  return fresh;
}

async function browserRuns(exe, firstStart) {
  const { home, env } = firstStart ? freshHome() : await welcomedHome(exe);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  const times = [];
  for (let i = 0; i < runs; i++) {
    // A first start is first only once: each run gets a home of its own.
    const run = firstStart && i > 0 ? freshHome() : { home, env };
    const server = await startServer(exe, run.env);
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    // The same choice in the browser's own storage, for a build (a baseline)
    // that kept it only there.
    if (!firstStart) await context.addInitScript(() => localStorage.setItem('wendrosil.withoutAccount', '1'));
    const page = await context.newPage();
    await page.goto(server.url);
    // Waited for from outside the page: a polling script inside it would be
    // lost if the page replaced itself on the way to its first draw.
    // A build without the mark gives none (shown as such).
    const marked = await page
      .waitForFunction((name) => performance.getEntriesByName(name).length > 0, MARK, { timeout: 30_000 })
      .then(() => true, () => false);
    const mark = marked ? await page.evaluate((name) => performance.getEntriesByName(name)[0].startTime, MARK) : null;
    times.push(mark);
    await context.close();
    await server.stop();
    if (run.home !== home) rmSync(run.home, { recursive: true, force: true });
  }
  await browser.close();
  rmSync(home, { recursive: true, force: true });
  return median(times);
}

async function desktopRuns(exe) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const { home, env } = freshHome();
    // The shell prints the epoch time in nanoseconds just before the program
    // replaces it; the page's mark is in epoch milliseconds.
    const run = spawnSync(
      'xvfb-run',
      ['-a', 'dbus-run-session', '--', 'sh', '-c', 'date +%s%N; exec "$0" --eval-after-boot "$1"', exe, readMark],
      { env, encoding: 'utf8', timeout: 120_000 },
    );
    rmSync(home, { recursive: true, force: true });
    const lines = run.stdout.split('\n');
    const started = Number(lines.find((l) => /^\d{19}$/.test(l))) / 1e6;
    const answer = lines.find((l) => l.startsWith('{'));
    if (!answer) throw new Error(`the desktop run printed no result: ${run.stderr}`);
    const { mark, origin } = JSON.parse(answer);
    times.push(mark === null ? null : origin + mark - started);
    if (process.env.BENCH_DEBUG) console.log({ started, origin, mark });
  }
  return median(times);
}

function median(values) {
  if (values.some((v) => v === null)) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function figures(build) {
  const exe = resolve(build, 'wendrosil');
  return {
    'browser mode, first start (welcome dialog)': await browserRuns(exe, true),
    'browser mode, later start (Home)': await browserRuns(exe, false),
    'desktop window, first start (welcome dialog)': await desktopRuns(exe),
  };
}

const kb = (bytes) => `${(bytes / 1000).toFixed(0)} kB`;
const chunkLine = (chunk) => `${kb(chunk.plain).padStart(7)} (${kb(chunk.brotli)} as served, brotli)`;
const ourChunk = await firstChunk(resolve(thisBuild, 'wendrosil'));
const baselineChunk = baselineBuild ? await firstChunk(resolve(baselineBuild, 'wendrosil')) : null;
console.log(`First script chunk (${ourChunk.name}):`);
console.log(
  `  ${'plain bytes'.padEnd(46)} ${chunkLine(ourChunk)}` +
    (baselineChunk ? `   baseline ${chunkLine(baselineChunk)}   ratio ${(ourChunk.plain / baselineChunk.plain).toFixed(2)}` : ''),
);

const ours = await figures(thisBuild);
if (process.env.BENCH_DEBUG) console.log(ours);
const baseline = baselineBuild ? await figures(baselineBuild) : null;
if (process.env.BENCH_DEBUG) console.log(baseline);
console.log(`Start to the first drawn page, median of ${runs} runs (ms)${baseline ? `; baseline: ${baselineBuild}` : ''}:`);
for (const [name, value] of Object.entries(ours)) {
  const before = baseline?.[name];
  const shown = (ms) => (ms === null ? 'no mark' : ms.toFixed(0)).padStart(7);
  const ratio = value !== null && before ? `   ratio ${(value / before).toFixed(2)}` : '';
  const beside = before === undefined ? '' : `   baseline ${shown(before)}${ratio}`;
  console.log(`  ${name.padEnd(46)} ${shown(value)}${beside}`);
}
