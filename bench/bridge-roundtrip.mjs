// Median round trip of a trivial command through the bridge, in both modes:
// browser mode (Chromium against `wendrosil --serve`) and the desktop window
// (WebKitGTK under a virtual display). Prints figures only.
//   node bench/bridge-roundtrip.mjs [calls]
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

async function browserMode() {
  const { home, env } = freshEnv();
  const server = spawn(exe, ['--serve'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((done) => createInterface({ input: server.stdout }).once('line', done));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector('html[data-booted="1"]');
  const result = JSON.parse(await page.evaluate(`(async () => { ${script} })()`));
  await browser.close();
  server.kill('SIGTERM');
  rmSync(home, { recursive: true, force: true });
  return result;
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
console.log(`Round trip of is_first_launch through the bridge, ${calls} sequential calls:`);
console.log(`  browser mode (Chromium, HTTP on loopback): ${format(await browserMode())}`);
console.log(`  desktop window (WebKitGTK, custom scheme):  ${format(desktopMode())}`);
