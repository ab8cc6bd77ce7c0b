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
import { argon2id } from '@noble/hashes/argon2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { afterAll, beforeAll } from 'vitest';
import { repoRoot } from './harness';

export const serverExecutable = join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil-server');

export interface ServerOptions {
  taxRates?: string; // the rate table's CSV text (--tax-rates)
  processor?: { url: string; key: string }; // the card processor (--stripe-api, --stripe-key-file)
}

export interface ServerAnswer {
  status: number;
  body: Record<string, unknown> | null;
}

// The key the app derives from an e-mail and password and sends in its place
// (Argon2id, 64 MiB, 3 passes, salted by the e-mail): what the server keeps a
// hash of. An account made with it signs in from the app with the password.
export function loginKey(email: string, password: string): string {
  const salt = sha256(new TextEncoder().encode(`Parcel torch w8 ny:${email.trim().toLowerCase()}`)).slice(0, 16);
  const key = argon2id(new TextEncoder().encode(password), salt, { t: 3, m: 65_536, p: 1, dkLen: 32 });
  return Buffer.from(key).toString('base64');
}

export class AccountServerProcess {
  readonly folder = mkdtempSync(join(tmpdir(), 'wendrosil-server-'));
  readonly caFile = join(this.folder, 'data', 'cert.pem');
  url = '';
  private child: ChildProcess | null = null;
  private log = '';

  // The options are read when the server starts.
  constructor(private readonly optionsWhenStarted: () => ServerOptions = () => ({})) {}

  async start(): Promise<void> {
    const options = this.optionsWhenStarted();
    const args = ['--data', join(this.folder, 'data'), '--port', '0'];
    if (options.taxRates !== undefined) {
      writeFileSync(join(this.folder, 'rates.csv'), options.taxRates);
      args.push('--tax-rates', join(this.folder, 'rates.csv'));
    }
    if (options.processor) {
      // The key goes in a file readable by its owner only, never on the command line.
      writeFileSync(join(this.folder, 'stripe-key'), `${options.processor.key}\n`, { mode: 0o600 });
      args.push('--stripe-key-file', join(this.folder, 'stripe-key'), '--stripe-api', options.processor.url);
    }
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

  // The application's options that point it at this server.
  appArgs(): string[] {
    return ['--account-server', this.url, '--account-server-ca', this.caFile];
  }

  // How many requests the server has logged for this method and route (its
  // log has one line per request: time, address, method, route, status, time taken).
  logged(method: string, route: string): number {
    return this.log.split('\n').filter((line) => line.split(' ')[2] === method && line.split(' ')[3] === route).length;
  }

  // The code in the newest e-mail to the address.
  newestCode(email: string): string {
    const outbox = join(this.folder, 'data', 'outbox');
    const mails = readdirSync(outbox).filter((name) => name.endsWith('.txt') && !name.startsWith('.')).sort();
    for (const name of mails.reverse()) {
      const lines = readFileSync(join(outbox, name), 'utf8').trimEnd().split('\n');
      if (lines[0] === `To: ${email}`) return lines[lines.length - 1];
    }
    throw new Error(`no e-mail to ${email}`);
  }

  request(method: string, path: string, body?: unknown, token?: string): Promise<ServerAnswer> {
    const text = body === undefined ? undefined : JSON.stringify(body);
    return new Promise((done, failed) => {
      const sent = httpsRequest(`${this.url}${path}`, {
        method,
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
