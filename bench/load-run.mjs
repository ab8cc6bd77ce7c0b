// A load run through the bridge in browser mode, on loopback: 1,000 calls in
// flight at once, mixed of saves, the page's reads and a command, first alone
// (the baseline), then for as long again beside a slow page query, 20 MB blob
// reads, 40 clients without the token that trickle a byte a second, and a
// 200 MB body. Each figure of the second half is printed beside the baseline's
// with the ratio: calls that don't wait behind the slow ones keep their figures.
// The line "wait behind a slow one" answers whether any call waited more than
// 2 s because of them (how it is counted is printed beside it).
// Prints figures only.
//   node bench/load-run.mjs [seconds] [in-flight]
//   LOAD_SIDE=query,blob,clients,body picks the slow ones (all by default),
//   to tell which of them a call waits behind; LOAD_SLOW_QUERY replaces the
//   slow page query.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Agent, request } from 'node:http';

const seconds = Number(process.argv[2] ?? 60);
const inFlight = Number(process.argv[3] ?? 1000);
const side = new Set((process.env.LOAD_SIDE ?? 'query,blob,clients,body').split(','));
const exe = join(process.cwd(), process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil');

const home = mkdtempSync(join(tmpdir(), 'wendrosil-load-'));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'c'), XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'k') };
const server = spawn(exe, ['--serve'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((done) => createInterface({ input: server.stdout }).once('line', done));
const { port, hash } = new URL(address);
const token = hash.slice('#token='.length);

const memory = (field) => Number(/(\d+) kB/.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(field)))[1]) / 1024;

// The page's own connections: a browser keeps a few per host; the load run
// keeps 64, so calls wait in this client rather than in the server.
const agent = new Agent({ keepAlive: true, maxSockets: 64 });
function call(name, args) {
  const body = JSON.stringify(args);
  return new Promise((done) => {
    const started = performance.now();
    const req = request(
      { host: '127.0.0.1', port, method: 'POST', path: `/ipc/${encodeURIComponent(name)}`, agent,
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) } },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => done({ status: res.statusCode, text: Buffer.concat(chunks).toString(), ms: performance.now() - started }));
      },
    );
    req.on('error', (e) => done({ status: 0, text: String(e), ms: performance.now() - started }));
    req.end(body);
  });
}

const url = JSON.parse((await call('current_company', {})).text).url;
const journal = { id: null, txn: { kind: 'journal', date: '2025-05-01', splits: [{ accountId: 17, amount: 1234 }, { accountId: 11, amount: -1234 }] } };
const kinds = {
  save: () => call('save_transaction', journal),
  read: () => call('plugin:sql|select', { db: url, query: 'SELECT id, name, type FROM accounts ORDER BY name', values: [] }),
  count: () => call('plugin:sql|select', { db: url, query: 'SELECT COUNT(*) AS n, SUM(amount) AS total FROM splits', values: [] }),
  command: () => call('is_first_launch', {}),
};
const mix = ['save', 'save', 'read', 'read', 'count', 'command'];

// 40 clients without the token, each sending one byte a second and reconnecting when cut off.
let slowCut = 0;
let running = false;
const slow = [];
function slowClient() {
  const socket = connect(Number(port), '127.0.0.1');
  const text = `POST /ipc/save_transaction HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: 2\r\n\r\n{}`;
  let at = 0;
  const timer = setInterval(() => { if (at < text.length) socket.write(text[at++]); }, 1000);
  socket.on('error', () => {});
  socket.on('close', () => { clearInterval(timer); slowCut++; if (running) setTimeout(slowClient, 1000); });
  return socket;
}

// One 200 MB body, refused from its length.
function hugeBody() {
  return new Promise((done) => {
    const started = performance.now();
    const socket = connect(Number(port), '127.0.0.1', () => {
      socket.write(`POST /ipc/plugin%3Asql%7Cselect HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${token}\r\nContent-Type: application/json\r\nContent-Length: 200000000\r\n\r\n`);
      socket.write(Buffer.alloc(1 << 20, 32));
    });
    let answer = '';
    socket.on('data', (d) => { answer += d; });
    socket.on('error', () => {});
    socket.on('close', () => done({ ms: performance.now() - started, line: answer.split('\r\n')[0] }));
  });
}

const rssBefore = memory('VmRSS');
const refusedSaves = [];
const failures = new Map();
let deadline = 0;
let issued = 0;
async function worker(slot, results) {
  while (performance.now() < deadline) {
    const kind = mix[(slot + issued++) % mix.length];
    const started = performance.now();
    const answer = await kinds[kind]();
    results[kind].push(answer.ms);
    results.calls.push({ kind, started, ms: answer.ms });
    if (answer.status !== 200) {
      if (kind === 'save') refusedSaves.push(answer.text);
      failures.set(`${kind}: ${answer.status} ${answer.text.slice(0, 120)}`, (failures.get(`${kind}: ${answer.status} ${answer.text.slice(0, 120)}`) ?? 0) + 1);
    }
  }
}
// The slow page query and the blob read run beside the mix, one after another.
// A report that runs until the page's deadline stops it, reading the books
// (the accounts) as a real one does: a statement that reads no table would
// hold no lock on the company file, so nothing could wait behind it there.
const SLOW_QUERY = process.env.LOAD_SLOW_QUERY ??
  'WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) ' +
  'SELECT COUNT(*) AS n FROM n, (SELECT COUNT(*) AS accounts FROM accounts)';

// The spans in which a slow query ran, for the calls issued inside them.
const slowSpans = [];
async function slowQueries() {
  const stopped = [];
  while (performance.now() < deadline) {
    const span = { from: performance.now(), to: Infinity };
    slowSpans.push(span);
    const slowOne = await call('plugin:sql|select', { db: url, query: SLOW_QUERY, values: [] });
    span.to = performance.now();
    stopped.push(`${(slowOne.ms / 1000).toFixed(1)} s: ${slowOne.text}`);
  }
  return stopped;
}
async function blobReads() {
  const times = [];
  while (performance.now() < deadline) {
    const blob = await call('plugin:sql|select', { db: url, query: 'SELECT randomblob(20000000) AS b', values: [] });
    times.push(blob.ms);
    await new Promise((r) => setTimeout(r, 2000));
  }
  return times;
}

async function phase(withSlowOnes) {
  const results = { save: [], read: [], count: [], command: [], calls: [] };
  deadline = performance.now() + (seconds / 2) * 1000;
  let sideOnes = Promise.resolve([[], [], { ms: NaN, line: 'not sent' }]);
  if (withSlowOnes) {
    running = side.has('clients');
    if (running) for (let i = 0; i < 40; i++) slow.push(slowClient());
    sideOnes = Promise.all([
      side.has('query') ? slowQueries() : [],
      side.has('blob') ? blobReads() : [],
      side.has('body') ? hugeBody() : { ms: NaN, line: 'not sent' },
    ]);
  }
  await Promise.all(Array.from({ length: inFlight }, (_, slot) => worker(slot, results)));
  const [stopped, blobTimes, hugeAnswer] = await sideOnes;
  running = false;
  for (const socket of slow) socket.destroy();
  return { results, stopped, blobTimes, hugeAnswer };
}
const baseline = await phase(false);
const loaded = await phase(true);
const { stopped, blobTimes, hugeAnswer } = loaded;

const quantile = (list, q) => { const s = [...list].sort((a, b) => a - b); return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN; };
const figure = (list, q) => (q === 1 ? Math.max(...list) : quantile(list, q));
const line = (name, kind) => {
  const parts = [0.5, 0.99, 1].map((q) => {
    const with_ = figure(loaded.results[kind], q);
    const base = figure(baseline.results[kind], q);
    return `${q === 1 ? 'max' : `p${q * 100}`} ${with_.toFixed(0).padStart(6)} ms (alone ${base.toFixed(0).padStart(6)} ms, x${(with_ / base).toFixed(2)})`;
  });
  return `  ${name.padEnd(22)} ${String(loaded.results[kind].length).padStart(6)} calls (alone ${baseline.results[kind].length})  ${parts.join('  ')}`;
};
const total = (r) => r.calls.length;

// A call waits behind a slow one when it takes longer beside it than it
// does alone. Calls issued while a slow query ran (all of the second half
// when no slow query runs) are each set against the 99th percentile of the
// same kind alone: the worst excess is the longest any of them waited beyond
// what the same load gives without the slow ones. The p99, not the maximum,
// of the calls alone, so that one stray slow call of the baseline can't hide
// a wait.
const beside = (c) => !side.has('query') || slowSpans.some((span) => c.started >= span.from && c.started < span.to);
let worst = { excess: -Infinity };
for (const c of loaded.results.calls.filter(beside)) {
  const excess = c.ms - quantile(baseline.results[c.kind], 0.99);
  if (excess > worst.excess) worst = { excess, ...c };
}
const issuedBeside = loaded.results.calls.filter(beside).length;
console.log(`Load run: ${inFlight} calls in flight through the bridge on loopback; ${seconds / 2} s alone, then ${seconds / 2} s beside the slow ones (${[...side].join(', ')})`);
console.log(`  calls answered: ${total(loaded.results)} beside the slow ones, ${total(baseline.results)} alone`);
console.log(line('save_transaction', 'save'));
console.log(line('page read (accounts)', 'read'));
console.log(line('page read (splits sum)', 'count'));
console.log(line('is_first_launch', 'command'));
console.log(`  wait behind a slow one: ${worst.excess.toFixed(0)} ms (requirement: at most 2000 ms, ${worst.excess <= 2000 ? 'met' : 'NOT met'})`);
console.log(`    the longest call issued ${side.has('query') ? 'while the slow query ran' : 'beside the slow ones'} (${issuedBeside} calls), a ${worst.kind} of ${worst.ms?.toFixed(0)} ms,`);
console.log(`    less the p99 of the same call alone (${quantile(baseline.results[worst.kind] ?? [], 0.99).toFixed(0)} ms)`);
console.log(`  saves refused: ${refusedSaves.length}${refusedSaves.length ? ` (${[...new Set(refusedSaves)].join(' | ')})` : ''}`);
for (const [text, n] of failures) console.log(`  failed ${n}x: ${text}`);
console.log(`  slow page query (1e9 rows beside the accounts): ${stopped.length} run(s): ${stopped.slice(0, 3).join('; ')}`);
console.log(`  20 MB blob read: ${blobTimes.length} reads, median ${quantile(blobTimes, 0.5).toFixed(0)} ms`);
console.log(`  200 MB body: ${hugeAnswer.line || '(no answer read before the connection closed)'} after ${hugeAnswer.ms.toFixed(0)} ms`);
console.log(`  slow clients without the token: 40 at a time, cut off ${slowCut} times`);
console.log(`  back end memory: resident ${rssBefore.toFixed(0)} MB before the load, peak ${memory('VmHWM').toFixed(0)} MB`);
server.kill('SIGTERM');
await new Promise((r) => server.once('exit', r));
rmSync(home, { recursive: true, force: true });
agent.destroy();
