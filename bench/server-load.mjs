// A load run of the account server on loopback, in two rounds: one server on
// SQLite, then two servers sharing one PostgreSQL (a throwaway cluster made
// by server/testing/postgres-cluster.sh). In each round every client signs in
// once, then makes signed requests (the account, its key record, its
// interests, adding one) until the round's time is up; against two servers a
// client signs in on one and sends its requests to both in turn. The accounts
// are made before the clock starts (registered and confirmed through the
// outbox, as a person would).
// Prints figures only: requests per second, p50 and p99 latency of the
// sign-ins and of the signed requests, the errors by status (none are
// expected), and the server's peak memory while everyone signs in. Then,
// against the SQLite server, the hostile cases, each for HOSTILE_SECONDS while
// one signed-in client makes signed requests: floods of oversized and
// unauthenticated bodies, 1,000 connections held by slow clients, and a
// burst of sign-ins; per case the hostile requests per second, the normal
// client's p50 and p99, and the server's peak memory above idle. Bounded:
// each round lasts `seconds` and stops sending after MAX_REQUESTS requests.
//   node bench/server-load.mjs [seconds] [clients]
//   WENDROSIL_BUILD=build picks the build folder.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, openSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Agent, request } from 'node:https';
import { connect as tlsConnect } from 'node:tls';
import { connect as tcpConnect } from 'node:net';

const seconds = Number(process.argv[2] ?? 60);
const clients = Number(process.argv[3] ?? 200);
const MAX_REQUESTS = 3_000_000;
const HOSTILE_SECONDS = Number(process.env.HOSTILE_SECONDS ?? 15);
const program = join(process.cwd(), process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil-server');
const clusterScript = join(process.cwd(), 'server', 'testing', 'postgres-cluster.sh');
const scratch = mkdtempSync(join(tmpdir(), 'wendrosil-server-load-'));

// --- servers --------------------------------------------------------------------

const running = [];
async function startServer(name, extra = []) {
  const data = join(scratch, name);
  const log = openSync(join(scratch, `${name}.log`), 'w');
  const child = spawn(program, ['--data', data, '--port', '0', ...extra], { stdio: ['ignore', 'pipe', log] });
  running.push(child);
  const line = await new Promise((done, fail) => {
    createInterface({ input: child.stdout }).once('line', done);
    child.once('exit', () => fail(new Error(`${name} didn't start: see ${join(scratch, `${name}.log`)}`)));
  });
  const ca = readFileSync(join(data, 'cert.pem'));
  const { hostname, port } = new URL(line);
  return { name, data, host: hostname, port: Number(port), ca, child };
}

async function stopServers() {
  await Promise.all(running.splice(0).map((child) => new Promise((done) => {
    if (child.exitCode !== null) return done();
    child.once('exit', done);
    child.kill('SIGTERM');
  })));
}

// The server's resident memory now and its peak since the last reset, in MiB.
function memoryOf(server, field) {
  const line = readFileSync(`/proc/${server.child.pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]) / 1024;
}
const residentMiB = (server) => memoryOf(server, 'VmRSS');
const peakMiB = (server) => memoryOf(server, 'VmHWM');
function resetPeak(server) {
  try { execFileSync('sh', ['-c', `echo 5 > /proc/${server.child.pid}/clear_refs`]); } catch { /* not ours */ }
}

// --- requests ---------------------------------------------------------------------

// One kept-alive connection per client and server, as the app's requests
// from one computer would be (or `sockets` for the set-up's batches).
function connectionTo(server, sockets = 1) {
  return { server, agent: new Agent({ keepAlive: true, maxSockets: sockets, ca: server.ca }) };
}

function send(connection, method, path, body, token) {
  const text = body === undefined ? '' : JSON.stringify(body);
  const headers = { Accept: 'application/json' };
  if (text) Object.assign(headers, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
  if (token) headers.Authorization = `Bearer ${token}`;
  const { server, agent } = connection;
  return new Promise((done) => {
    const started = performance.now();
    const req = request({ host: server.host, port: server.port, method, path, agent, headers }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        let json = null;
        try { json = JSON.parse(Buffer.concat(chunks).toString()); } catch { /* an empty body */ }
        done({ status: res.statusCode, json, ms: performance.now() - started });
      });
    });
    req.on('error', (error) => done({ status: 0, json: { message: String(error) }, ms: performance.now() - started }));
    req.end(text);
  });
}

async function inBatches(items, size, work) {
  for (let i = 0; i < items.length; i += size) await Promise.all(items.slice(i, i + size).map(work));
}

// Accounts made and confirmed through the first server's outbox.
async function makeAccounts(server, round) {
  const connection = connectionTo(server, 16);
  const accounts = Array.from({ length: clients }, (_, i) => ({
    email: `load-${round}-${i}@example.com`, password: `login-key-of-client-${i}`,
  }));
  await inBatches(accounts, 16, async (account) => {
    const answer = await send(connection, 'POST', '/api/auth/register', { ...account, name: 'Load' });
    if (answer.status !== 200) throw new Error(`registering failed: ${answer.status} ${JSON.stringify(answer.json)}`);
  });
  const codes = new Map();
  const outbox = join(server.data, 'outbox');
  for (const file of readdirSync(outbox).filter((name) => name.endsWith('.txt')).sort()) {
    const lines = readFileSync(join(outbox, file), 'utf8').trimEnd().split('\n');
    codes.set(lines[0].slice('To: '.length), lines.at(-1));
  }
  await inBatches(accounts, 16, async (account) => {
    const answer = await send(connection, 'POST', '/api/auth/login', { ...account, email_code: codes.get(account.email) });
    if (answer.status !== 200) throw new Error(`confirming failed: ${answer.status} ${JSON.stringify(answer.json)}`);
  });
  connection.agent.destroy();
  return accounts;
}

// --- one round -----------------------------------------------------------------

const signedRequests = [
  (c, token) => send(c, 'GET', '/api/me', undefined, token),
  (c, token) => send(c, 'GET', '/api/me/keys', undefined, token),
  (c, token) => send(c, 'GET', '/api/interest', undefined, token),
  (c, token) => send(c, 'POST', '/api/interest', { feature: 'payroll' }, token),
];

function percentile(sorted, share) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

async function round(title, servers, accounts) {
  const signIns = [];
  const signed = [];
  const errors = new Map();
  let sent = 0;
  // Sign-ins take most of the processor while they last (each checks a
  // 64 MiB hash); the signed requests' own rate is counted from the moment
  // the last client has signed in.
  let lastSignIn = 0;
  let signedAfter = 0;
  const count = (answer, into) => {
    sent += 1;
    into.push(answer.ms);
    if (into === signIns) lastSignIn = performance.now();
    else if (lastSignIn && signIns.length === accounts.length) signedAfter += 1;
    if (answer.status < 200 || answer.status > 299) errors.set(answer.status, (errors.get(answer.status) ?? 0) + 1);
  };
  const idle = servers.map(residentMiB);
  servers.forEach(resetPeak);
  let signInPeak = null;
  const cpuBefore = process.cpuUsage();
  const started = performance.now();
  const deadline = started + seconds * 1000;
  await Promise.all(accounts.map(async (account, i) => {
    const connections = servers.map(connectionTo);
    const home = connections[i % connections.length];
    const answer = await send(home, 'POST', '/api/auth/login', { ...account, device_name: 'Wendrosil load run' });
    count(answer, signIns);
    if (signIns.length === accounts.length) signInPeak = servers.map((server, n) => peakMiB(server) - idle[n]);
    const token = answer.json?.token;
    if (!token) return;
    for (let n = i; performance.now() < deadline && sent < MAX_REQUESTS; n += 1) {
      const connection = connections[n % connections.length];
      count(await signedRequests[n % signedRequests.length](connection, token), signed);
    }
    for (const connection of connections) connection.agent.destroy();
  }));
  const elapsed = (performance.now() - started) / 1000;
  const cpu = process.cpuUsage(cpuBefore);
  signIns.sort((a, b) => a - b);
  signed.sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(`\n== ${title}: ${clients} clients, ${elapsed.toFixed(1)} s`);
  console.log(`requests per second      ${((signIns.length + signed.length) / elapsed).toFixed(0)}` +
    ` (${signIns.length + signed.length} requests)`);
  console.log(`sign-ins                 ${signIns.length}, p50 ${ms(percentile(signIns, 0.5))}, p99 ${ms(percentile(signIns, 0.99))}`);
  console.log(`signed requests          ${signed.length}, p50 ${ms(percentile(signed, 0.5))}, p99 ${ms(percentile(signed, 0.99))}`);
  const after = (started + elapsed * 1000 - lastSignIn) / 1000;
  if (signIns.length === accounts.length && after > 1)
    console.log(`  once all had signed in ${(signedAfter / after).toFixed(0)} signed requests per second (the last ${after.toFixed(1)} s)`);
  if (signInPeak) {
    console.log(`server memory at rest     ${idle.map((mib) => `${mib.toFixed(0)} MiB`).join(', ')}`);
    console.log(`peak above it, sign-ins  ${signInPeak.map((mib) => `${mib.toFixed(0)} MiB`).join(', ')}` +
      ' (each Argon2id check holds 64 MiB while it runs)');
  }
  console.log(`errors                   ${errors.size === 0 ? 'none' : [...errors].map(([status, n]) => `${n} × ${status || 'no answer'}`).join(', ')}`);
  console.log(`load client's processor  ${(((cpu.user + cpu.system) / 1e6 / elapsed) * 100).toFixed(0)}% of one core`);
}

// --- hostile clients ------------------------------------------------------------

// One raw request: the head, then (unless told not to) the body's bytes in
// 1 MiB pieces until all are sent or the server closes; the status read.
function rawRequest(server, method, path, length, piece) {
  return new Promise((done) => {
    const socket = tlsConnect({ host: server.host, port: server.port, rejectUnauthorized: false });
    let status = 0;
    let sent = 0;
    let received = '';
    const finish = () => { socket.destroy(); done(status); };
    socket.setTimeout(30_000, finish);
    socket.on('error', finish);
    socket.on('close', finish);
    socket.on('data', (chunk) => {
      received += chunk.toString('latin1');
      const match = /^HTTP\/1\.1 (\d{3})/.exec(received);
      if (match) status = Number(match[1]);
    });
    socket.once('secureConnect', () => {
      socket.write(`${method} ${path} HTTP/1.1\r\nHost: ${server.host}\r\nContent-Length: ${length}\r\n\r\n`);
      const more = () => {
        while (sent < length && !socket.destroyed) {
          sent += piece.length;
          if (!socket.write(piece)) return socket.once('drain', more);
        }
        if (status) socket.end();
      };
      more();
    });
  });
}

// The normal client's signed requests, one after another, until `stop()`.
function normalClient(server, token) {
  const connection = connectionTo(server);
  const times = [];
  let going = true;
  const errors = new Map();
  const running = (async () => {
    while (going) {
      const answer = await send(connection, 'GET', '/api/me', undefined, token);
      times.push(answer.ms);
      if (answer.status !== 200) errors.set(answer.status, (errors.get(answer.status) ?? 0) + 1);
    }
  })();
  return {
    async stop() {
      going = false;
      await running;
      connection.agent.destroy();
      return { times: times.sort((a, b) => a - b), errors };
    },
  };
}

// Keeps `count` connections held for the case's length: half finish their
// handshake and send a request's head a byte a second, half never start
// theirs; each the server closes is opened again.
function heldConnections(server, count, until) {
  const head = 'GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n';
  let opened = 0;
  const open = (slow) => {
    if (performance.now() >= until) return;
    opened += 1;
    const socket = slow
      ? tlsConnect({ host: server.host, port: server.port, rejectUnauthorized: false })
      : tcpConnect({ host: server.host, port: server.port });
    let at = 0;
    let timer = null;
    socket.on('error', () => {});
    socket.on('close', () => { clearInterval(timer); open(slow); });
    if (slow) socket.once('secureConnect', () => {
      timer = setInterval(() => { if (!socket.destroyed) socket.write(head[at++ % head.length]); }, 1000);
    });
    setTimeout(() => socket.destroy(), Math.max(0, until - performance.now()));
  };
  for (let i = 0; i < count; i += 1) open(i % 2 === 0);
  return () => opened;
}

async function hostileCase(title, server, token, hostile) {
  const idle = residentMiB(server);
  resetPeak(server);
  const normal = normalClient(server, token);
  const started = performance.now();
  const hostileRequests = await hostile(started + HOSTILE_SECONDS * 1000);
  const elapsed = (performance.now() - started) / 1000;
  const { times, errors } = await normal.stop();
  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(`\n-- ${title}: ${elapsed.toFixed(1)} s`);
  console.log(`hostile requests          ${hostileRequests} (${(hostileRequests / elapsed).toFixed(1)} per second)`);
  console.log(`normal client             ${(times.length / elapsed).toFixed(0)} requests per second, p50 ` +
    `${ms(percentile(times, 0.5))}, p99 ${ms(percentile(times, 0.99))}, errors ` +
    `${errors.size === 0 ? 'none' : [...errors].map(([status, n]) => `${n} × ${status || 'no answer'}`).join(', ')}`);
  console.log(`server peak memory        ${(peakMiB(server) - idle).toFixed(0)} MiB above ${idle.toFixed(0)} MiB at rest`);
}

// Workers sending the same raw request again and again until `until`.
async function repeatedly(count, until, one) {
  let sent = 0;
  await Promise.all(Array.from({ length: count }, async () => {
    while (performance.now() < until) { await one(); sent += 1; }
  }));
  return sent;
}

async function hostileRounds(server, accounts) {
  const connection = connectionTo(server);
  const token = (await send(connection, 'POST', '/api/auth/login', accounts[0])).json?.token;
  connection.agent.destroy();
  if (!token) throw new Error('the normal client could not sign in');
  console.log(`\n== Hostile clients against the SQLite server, ${HOSTILE_SECONDS} s a case, beside one normal client`);
  const letters = Buffer.alloc(1 << 20, 'x');
  const arrays = Buffer.from('['.repeat(1 << 19) + ']'.repeat(1 << 19));
  await hostileCase('GET /api/me with a 200 MB body, 4 at a time, no token', server, token,
    (until) => repeatedly(4, until, () => rawRequest(server, 'GET', '/api/me', 200_000_000, letters)));
  await hostileCase('sign-ins with 64 MB bodies, 16 at a time', server, token,
    (until) => repeatedly(16, until, () => rawRequest(server, 'POST', '/api/auth/login', 64 << 20, letters)));
  await hostileCase('a push of 32 MB of nested arrays, no token', server, token,
    (until) => repeatedly(1, until, () => rawRequest(server, 'POST', '/api/sync/acme/changes', 32 << 20, arrays)));
  await hostileCase('1,000 connections held: 500 sending a byte a second, 500 never finishing the handshake', server,
    token, async (until) => {
      const opened = heldConnections(server, 1000, until);
      await new Promise((done) => setTimeout(done, until - performance.now()));
      return opened();
    });
  await hostileCase(`${accounts.length} sign-ins at once, again and again`, server, token,
    async (until) => {
      let sent = 0;
      while (performance.now() < until) {
        const burst = connectionTo(server, accounts.length);
        await Promise.all(accounts.map((account) => send(burst, 'POST', '/api/auth/login', account)));
        burst.agent.destroy();
        sent += accounts.length;
      }
      return sent;
    });
}

// --- the two rounds -------------------------------------------------------------

let cluster = null;
try {
  console.log(`Account server load run: ${clients} clients, ${seconds} s a round, at most ${MAX_REQUESTS} requests a round.`);
  console.log('Each client signs in once, then makes signed requests; a sign-in checks a 64 MiB Argon2id hash.');

  let setup = performance.now();
  const sqlite = await startServer('sqlite');
  const sqliteAccounts = await makeAccounts(sqlite, 'sqlite');
  console.log(`(accounts made in ${((performance.now() - setup) / 1000).toFixed(1)} s)`);
  await round('one server on SQLite', [sqlite], sqliteAccounts);
  await hostileRounds(sqlite, sqliteAccounts);
  await stopServers();

  setup = performance.now();
  cluster = execFileSync('bash', [clusterScript, 'start', String(process.pid)], { encoding: 'utf8' }).trim();
  const database = `postgresql:///postgres?host=${cluster}&user=postgres`;
  const first = await startServer('postgres-a', ['--database', database]);
  const second = await startServer('postgres-b', ['--database', database]);
  const postgresAccounts = await makeAccounts(first, 'postgres');
  console.log(`(cluster started and accounts made in ${((performance.now() - setup) / 1000).toFixed(1)} s)`);
  await round('two servers on one PostgreSQL', [first, second], postgresAccounts);
} finally {
  await stopServers();
  if (cluster) execFileSync('bash', [clusterScript, 'stop', cluster]);
  rmSync(scratch, { recursive: true, force: true });
}
