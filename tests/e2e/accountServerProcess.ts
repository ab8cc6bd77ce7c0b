// The real account server, `wendrosil-server`, for browser tests: started on
// port 0 of 127.0.0.1 in a fresh data folder, with its own self-signed
// certificate (DIR/cert.pem), which only the application under test trusts
// (--account-server-ca). Accounts are made over its HTTP routes as the app
// would make them: registered with the login key of a password, confirmed
// with the code from its outbox (DIR/outbox/).
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { createHmac } from 'node:crypto';
import { argon2id } from '@noble/hashes/argon2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { afterAll, beforeAll, expect } from 'vitest';
import { repoRoot } from './harness';

export const serverExecutable = join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil-server');

export interface ServerOptions {
  taxRates?: string; // the rate table's CSV text (--tax-rates)
  processor?: { url: string; key: string }; // the card processor (--stripe-api, --stripe-key-file)
  extraArgs?: string[]; // any other options, as given
}

export interface ServerAnswer {
  status: number;
  body: Record<string, unknown> | null;
}

// The key the app derives from an e-mail and password and sends in its place
// (Argon2id, 64 MiB, 3 passes, salted by the e-mail): what the server keeps a
// hash of. An account made with it signs in from the app with the password.
// Each takes seconds of this worker's time (far more on a busy machine), so a
// key once worked out is kept for the rest of the file's tests.
const loginKeys = new Map<string, string>();
export function loginKey(email: string, password: string): string {
  const salt = sha256(new TextEncoder().encode(`Parcel torch w8 ny:${email.trim().toLowerCase()}`)).slice(0, 16);
  const known = JSON.stringify([Buffer.from(salt).toString('base64'), password]);
  const kept = loginKeys.get(known);
  if (kept !== undefined) return kept;
  const key = Buffer.from(argon2id(new TextEncoder().encode(password), salt, { t: 3, m: 65_536, p: 1, dkLen: 32 })).toString('base64');
  loginKeys.set(known, key);
  return key;
}

export class AccountServerProcess {
  readonly folder = mkdtempSync(join(tmpdir(), 'wendrosil-server-'));
  readonly caFile = join(this.folder, 'data', 'cert.pem');
  readonly outbox = join(this.folder, 'data', 'outbox');
  url = '';
  private child: ChildProcess | null = null;
  private log = '';

  // The options are read when the server starts.
  constructor(private readonly optionsWhenStarted: () => ServerOptions = () => ({})) {}

  async start(port = 0): Promise<void> {
    const options = this.optionsWhenStarted();
    // Login keys hashed in 1 MiB, not the server's 64: the tests check the
    // account's screens, not what a hash costs.
    const args = ['--data', join(this.folder, 'data'), '--port', String(port), '--login-hash-memory', '1'];
    if (options.taxRates !== undefined) {
      writeFileSync(join(this.folder, 'rates.csv'), options.taxRates);
      args.push('--tax-rates', join(this.folder, 'rates.csv'));
    }
    if (options.processor) {
      // The key goes in a file readable by its owner only, never on the command line.
      writeFileSync(join(this.folder, 'stripe-key'), `${options.processor.key}\n`, { mode: 0o600 });
      args.push('--stripe-key-file', join(this.folder, 'stripe-key'), '--stripe-api', options.processor.url);
    }
    args.push(...(options.extraArgs ?? []));
    const child = spawn(serverExecutable, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, WENDROSIL_STRIPE_KEY: '' } });
    this.child = child;
    child.stderr?.on('data', (chunk) => (this.log += chunk));
    this.url = await new Promise<string>((done, failed) => {
      createInterface({ input: child.stdout! }).once('line', done);
      child.once('exit', (code) => failed(new Error(`wendrosil-server exited with ${code}: ${this.log}`)));
    });
    if (!/^https:\/\/127\.0\.0\.1:\d+$/.test(this.url)) throw new Error(`unexpected first line: ${this.url}`);
  }

  async stop(): Promise<void> {
    const child = this.child;
    if (child && child.exitCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    }
    rmSync(this.folder, { recursive: true, force: true });
  }

  // Ends the server as an outage would, keeping its data folder, and starts
  // it again on the same address, so the applications find it where it was.
  async pause(): Promise<void> {
    const child = this.child;
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((done) => child.once('exit', done));
    child.kill('SIGTERM');
    await exited;
  }

  async resume(): Promise<void> {
    await this.start(Number(new URL(this.url).port));
  }

  // The application's options that point it at this server.
  appArgs(): string[] {
    return ['--account-server', this.url, '--account-server-ca', this.caFile];
  }

  // How many requests the server has logged for this method and route (its
  // log has one line per request: time, address, method, route, status, time taken).
  logged(method: string, route: string): number {
    return this.log.split('\n').filter((line) => line.split(' ')[2] === method && line.split(' ')[3] === route).length;
  }

  // The e-mails sent to the address so far, oldest first (the outbox names
  // its files by the time they were sent).
  mailsTo(email: string): string[] {
    let names: string[] = [];
    try {
      names = readdirSync(this.outbox).filter((name) => name.endsWith('.txt') && !name.startsWith('.')).sort();
    } catch {
      return [];
    }
    return names
      .map((name) => readFileSync(join(this.outbox, name), 'utf8'))
      .filter((mail) => mail.split('\n', 1)[0].trim().toLowerCase() === `to: ${email.toLowerCase()}`);
  }

  // The code in the newest e-mail to the address (a code is an e-mail's last line).
  newestCode(email: string): string {
    const newest = this.mailsTo(email).at(-1);
    if (newest === undefined) throw new Error(`no e-mail to ${email}`);
    return newest.trimEnd().split('\n').at(-1)!.trim();
  }

  // The newest code once more than `after` e-mails went to the address.
  async codeMailedTo(email: string, after = 0): Promise<string> {
    await expect.poll(() => this.mailsTo(email).length, { timeout: 15_000 }).toBeGreaterThan(after);
    return this.newestCode(email);
  }

  // Each request on a connection of its own: one kept open from an earlier
  // request may have been closed by the server (idle for five seconds) while
  // this worker was busy, say working out a login key, and a request sent on
  // it is lost ("socket hang up").
  request(method: string, path: string, body?: unknown, token?: string): Promise<ServerAnswer> {
    const text = body === undefined ? undefined : JSON.stringify(body);
    return new Promise((done, failed) => {
      const sent = httpsRequest(`${this.url}${path}`, {
        method,
        agent: false,
        ca: readFileSync(this.caFile),
        headers: {
          ...(text === undefined ? {} : { 'Content-Type': 'application/json' }),
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
        },
      }, (response) => {
        let answer = '';
        response.on('data', (chunk) => (answer += chunk));
        response.on('end', () => done({ status: response.statusCode ?? 0, body: answer ? (JSON.parse(answer) as Record<string, unknown>) : null }));
      });
      sent.on('error', failed);
      sent.end(text);
    });
  }

  // An account that signs in from the app with this password: registered,
  // its address confirmed with the e-mailed code. Answers the token of that
  // first sign-in, for the test's own requests.
  async signUp(email: string, password: string, name: string): Promise<string> {
    const key = loginKey(email, password);
    const registered = await this.request('POST', '/api/auth/register', {
      email, password: key, name, accept_terms: true, terms_version: '2026-12-08', device_name: 'Wendrosil test',
    });
    if (registered.status !== 200) throw new Error(`register: ${JSON.stringify(registered.body)}`);
    const signedIn = await this.request('POST', '/api/auth/login', { email, password: key, email_code: this.newestCode(email), device_name: 'Wendrosil test' });
    if (signedIn.status !== 200) throw new Error(`login: ${JSON.stringify(signedIn.body)}`);
    return String(signedIn.body?.token);
  }
}

// The server for the tests of the calling describe block: started before the
// hooks registered after this call (so the application can be pointed at
// it), stopped after them. The options are read when it starts.
export function accountServerProcess(options: () => ServerOptions = () => ({})): AccountServerProcess {
  const server = new AccountServerProcess(options);
  beforeAll(() => server.start(), 30_000);
  afterAll(() => server.stop());
  return server;
}

// RFC 6238 codes as an authenticator app shows them: HMAC-SHA-1 over the
// 30-second step, six digits. `stepsAhead` gives a later step's code, which
// the server also takes (one step either side), for a code not yet used.
export function totpCode(base32Secret: string, stepsAhead = 0, now = Date.now()): string {
  const key = base32Decode(base32Secret);
  const step = Math.floor(now / 1000 / 30) + stepsAhead;
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(step));
  const mac = createHmac('sha1', key).update(counter).digest();
  const offset = mac[mac.length - 1] & 0x0f;
  const value = mac.readUInt32BE(offset) & 0x7fffffff;
  return String(value % 1_000_000).padStart(6, '0');
}

const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';

function base32Decode(text: string): Buffer {
  const bytes: number[] = [];
  let bits = 0;
  let value = 0;
  for (const char of text.replace(/[\s=]/g, '').toUpperCase()) {
    const index = BASE32.indexOf(char);
    if (index < 0) throw new Error(`not base32: ${char}`);
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.push((value >> bits) & 0xff);
    }
  }
  return Buffer.from(bytes);
}
