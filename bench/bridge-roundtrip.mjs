// Median round trip of a trivial command through the bridge, in both modes:
// browser mode (Chromium against `wendrosil --serve`) and the desktop window
// (WebKitGTK under a virtual display); and, in browser mode, how long the
// page takes to load, first with nothing cached, then with its files cached.
// Browser mode's figures are printed beside the same work done by a bare
// HTTP server on loopback, in the same browser: the built files served as
// they are, and the command answered with the same JSON. Prints figures only.
//   node bench/bridge-roundtrip.mjs [calls]
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const calls = Number(process.argv[2] ?? 2000);
const exe = join(process.cwd(), process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil');

// Runs in the page: `calls` sequential calls of a direct command.
const script = `
  const token = sessionStorage.getItem('wendrosil.bridgeToken');
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = 'Bearer ' + token;
  const times = [];
  for (let i = 0; i < ${calls}; i++) {
    const start = performance.now();
    const response = await fetch('/ipc/is_first_launch', { method: 'POST', headers, body: '{}' });
    await response.json();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return JSON.stringify({ median: at(0.5), p90: at(0.9), p99: at(0.99) });
`;

function freshEnv() {
  const home = mkdtempSync(join(tmpdir(), 'wendrosil-bench-'));
  return {
    home,
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'c'), XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'k') },
  };
}

// The bare server: the files of dist/ as they are on disk, an empty page to
// run the calls from, and the command's answer (`true`, as a fresh home's).
async function bareServer() {
  const root = join(process.cwd(), 'dist');
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (request.method === 'POST' && path === '/ipc/is_first_launch') {
      request.resume();
      request.on('end', () => {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end('true');
      });
      return;
    }
    if (path === '/blank') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>bare</title>');
      return;
    }
    const file = path === '/' ? '/index.html' : path;
    if (file.includes('..')) {
      response.writeHead(404).end();
      return;
    }
    readFile(join(root, file)).then(
      (body) => response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body),
      () => response.writeHead(404).end(),
    );
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

async function bareFigures(browser) {
  const { server, url } = await bareServer();
  const context = await browser.newContext();
  const firstLoad = await filesLoad(context, url);
  const page = await context.newPage();
  await page.goto(`${url}blank`);
  const result = JSON.parse(await page.evaluate(`(async () => { ${script} })()`));
  await context.close();
  server.close();
  return { ...result, firstLoad };
}

async function browserMode() {
  const { home, env } = freshEnv();
  const server = spawn(exe, ['--serve'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((done) => createInterface({ input: server.stdout }).once('line', done));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  const context = await browser.newContext();
  const firstLoad = await pageLoad(context, url);
  const cachedLoad = await pageLoad(context, url);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('html[data-booted="1"]');
  const result = JSON.parse(await page.evaluate(`(async () => { ${script} })()`));
  const bare = await bareFigures(browser);
  await browser.close();
  // Gone before its home is: it may still be writing there as it stops.
  const exited = new Promise((done) => server.once('exit', done));
  server.kill('SIGTERM');
  await exited;
  rmSync(home, { recursive: true, force: true });
  return { ...result, firstLoad, cachedLoad, bare };
}

// Until the load event, for a page that doesn't boot (no bridge behind it).
async function filesLoad(context, url) {
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const loaded = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
  await page.close();
  return { loaded };
}

// From asking for the page to the page having booted, in a new tab of the
// context (whose cache the earlier loads filled); with the main script's own
// fetch and the bytes that crossed the wire for it.
async function pageLoad(context, url) {
  const page = await context.newPage();
  const started = performance.now();
  await page.goto(url);
  await page.waitForSelector('html[data-booted="1"]');
  const ms = performance.now() - started;
  const timing = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const files = performance.getEntriesByType('resource').filter((e) => e.name.includes('/assets/'));
    const script = files.find((e) => e.name.endsWith('.js'));
    return {
      filesIn: Math.max(navigation.responseEnd, ...files.map((e) => e.responseEnd)),
      loaded: navigation.loadEventEnd,
      sent: script?.transferSize ?? NaN,
      plain: script?.decodedBodySize ?? NaN,
    };
  });
  await page.close();
  return { ms, ...timing };
}

function desktopMode() {
  const { home, env } = freshEnv();
  const run = spawnSync('xvfb-run', ['-a', 'dbus-run-session', '--', exe, '--eval-after-boot', script], {
    env,
    encoding: 'utf8',
    timeout: 120_000,
  });
  rmSync(home, { recursive: true, force: true });
  const line = run.stdout.split('\n').find((l) => l.startsWith('{'));
  if (!line) throw new Error(`the desktop run printed no result: ${run.stderr}`);
  return JSON.parse(line);
}

const format = (r) => `median ${r.median.toFixed(3)} ms, p90 ${r.p90.toFixed(3)} ms, p99 ${r.p99.toFixed(3)} ms`;
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
const load = (l) =>
  `files in ${l.filesIn.toFixed(0).padStart(4)} ms, load event ${l.loaded.toFixed(0).padStart(5)} ms, ` +
  `booted ${l.ms.toFixed(0).padStart(5)} ms   (main script: ${kb(l.sent)} sent for ${kb(l.plain)})`;
const browser = await browserMode();
const ratio = (ms, floor) => `${(ms / floor).toFixed(2)}x of ${floor.toFixed(3)} ms`;
console.log(`Round trip of is_first_launch through the bridge, ${calls} sequential calls:`);
console.log(`  browser mode (Chromium, HTTP on loopback): ${format(browser)}   median ${ratio(browser.median, browser.bare.median)}`);
console.log(`    a bare HTTP server answering the same:   ${format(browser.bare)}`);
console.log(`  desktop window (WebKitGTK, custom scheme):  ${format(desktopMode())}`);
// The files' part is the server's: before the stored brotli bytes were sent
// as they are, compressing the script again took 2.8 s of every load. The
// load event adds the browser's parsing and running of the script (React's
// alone is 200 KB), which no server change shortens.
console.log('Page load in browser mode, from asking for the page (target for the files: under 300 ms on a quiet machine):');
console.log(`  nothing cached:  ${load(browser.firstLoad)}`);
console.log(`  files cached:    ${load(browser.cachedLoad)}`);
const bareLoad = browser.bare.firstLoad;
// Without a bridge the page never boots, and what it fetches after failing
// to is no part of a load: the load event is the figure to set beside.
console.log(
  `  the same files from a bare HTTP server, nothing cached: load event ${bareLoad.loaded.toFixed(0).padStart(5)} ms` +
    `   (the program's, nothing cached: ${(browser.firstLoad.loaded / bareLoad.loaded).toFixed(2)}x)`,
);
