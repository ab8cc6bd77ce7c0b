// The real account server, build/wendrosil-server, for browser tests: started
// on any free loopback port with a fresh data folder, trusted by the
// application through the certificate it makes for itself there, its
// e-mails read from the folder's outbox, and stopped with SIGTERM.
import { spawn, type ChildProcess } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll, expect } from 'vitest';
import { repoRoot } from './harness';

export const serverExecutable = join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil-server');

export class AccountServerProcess {
  readonly dataDir = mkdtempSync(join(tmpdir(), 'wendrosil-server-e2e-'));
  readonly caFile = join(this.dataDir, 'cert.pem');
  url = '';
  private child: ChildProcess | null = null;
  private output = '';

  async start(extraArgs: string[] = []): Promise<void> {
    const child = spawn(serverExecutable, ['--data', this.dataDir, '--port', '0', ...extraArgs], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.child = child;
    child.stderr?.on('data', (chunk) => (this.output += chunk));
    this.url = await new Promise<string>((done, failed) => {
      const lines = createInterface({ input: child.stdout! });
      lines.once('line', done);
      child.once('exit', (code) => failed(new Error(`wendrosil-server exited with ${code}: ${this.output}`)));
    });
    if (!/^https:\/\/127\.0\.0\.1:\d+$/.test(this.url)) throw new Error(`unexpected first line: ${this.url}`);
    // Later lines are the request log; reading them keeps the pipe from filling.
    child.stdout?.on('data', (chunk) => (this.output += chunk));
  }

  async stop(): Promise<void> {
    const child = this.child;
    if (child && child.exitCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    }
    rmSync(this.dataDir, { recursive: true, force: true });
  }

  // The application's options that point it at this server.
  appArgs(): string[] {
    return ['--account-server', this.url, '--account-server-ca', this.caFile];
  }

  // The e-mails sent to `to` so far, oldest first (the outbox names its files
  // by the time they were sent).
  mailsTo(to: string): string[] {
    const outbox = join(this.dataDir, 'outbox');
    let names: string[] = [];
    try {
      names = readdirSync(outbox).sort();
    } catch {
      return [];
    }
    return names
      .map((name) => readFileSync(join(outbox, name), 'utf8'))
      .filter((mail) => mail.split('\n', 1)[0].trim().toLowerCase() === `to: ${to.toLowerCase()}`);
  }

  // The code of the newest e-mail to `to` once there are more than `after`
  // of them (the code is an e-mail's last line).
  async codeMailedTo(to: string, after = 0): Promise<string> {
    await expect.poll(() => this.mailsTo(to).length, { timeout: 15_000 }).toBeGreaterThan(after);
    const lines = this.mailsTo(to).at(-1)!.trimEnd().split('\n');
    return lines.at(-1)!.trim();
  }
}

// The server for the tests of the calling describe block, started before the
// hooks registered after this call (so instances can be pointed at it).
export function accountServerProcess(): AccountServerProcess {
  const server = new AccountServerProcess();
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
