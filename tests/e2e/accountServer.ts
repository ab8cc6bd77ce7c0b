// A stand-in account server for browser tests: HTTPS on loopback with a
// throwaway self-signed certificate made when it starts, which only the
// application under test trusts (through --account-server-ca). It signs in
// the accounts a test adds, answers the sales-tax route from fixed rates and
// the online-payment routes from the test's own answers, and records every
// request it gets.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';

export interface RecordedRequest {
  method: string;
  path: string; // with its query
  authorization: string;
  body: Record<string, unknown> | null;
}

type Reply = { status: number; body?: unknown };
export type RouteAnswer = (request: RecordedRequest) => Reply | unknown;

// Rates by destination state, in parts per million.
export const FIXTURE_RATES: Record<string, number> = { VA: 53_000, TX: 82_500, CA: 72_500 };

export class StandInAccountServer {
  readonly requests: RecordedRequest[] = [];
  private readonly folder = mkdtempSync(join(tmpdir(), 'wendrosil-account-server-'));
  readonly caFile = join(this.folder, 'cert.pem');
  private server: Server | null = null;
  private readonly accounts = new Map<string, string>(); // e-mail → name
  private readonly ended = new Set<string>();
  private issued = 0;
  private readonly routes = new Map<string, RouteAnswer>();
  url = '';

  async start(): Promise<void> {
    const keyFile = join(this.folder, 'key.pem');
    execFileSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
      '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
      '-keyout', keyFile, '-out', this.caFile,
    ], { stdio: 'ignore' });
    this.server = createServer({ key: readFileSync(keyFile), cert: readFileSync(this.caFile) }, (request, response) => {
      let text = '';
      request.on('data', (chunk) => (text += chunk));
      request.on('end', () => {
        let body: Record<string, unknown> | null = null;
        try {
          body = text ? (JSON.parse(text) as Record<string, unknown>) : null;
        } catch {
          body = null;
        }
        const recorded = { method: request.method ?? '', path: request.url ?? '', authorization: request.headers.authorization ?? '', body };
        this.requests.push(recorded);
        const reply = this.reply(recorded);
        response.writeHead(reply.status, reply.body === undefined ? {} : { 'Content-Type': 'application/json' });
        response.end(reply.body === undefined ? undefined : JSON.stringify(reply.body));
      });
    });
    await new Promise<void>((done) => this.server!.listen(0, '127.0.0.1', done));
    this.url = `https://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    await new Promise((done) => (this.server ? this.server.close(done) : done(undefined)));
    rmSync(this.folder, { recursive: true, force: true });
  }

  // The application's options that point it at this server.
  appArgs(): string[] {
    return ['--account-server', this.url, '--account-server-ca', this.caFile];
  }

  // An account that signs in with any password (the server sees only its login key).
  addAccount(email: string, name: string): void {
    this.accounts.set(email, name);
  }

  // Answers "{METHOD} {route}" (the path without its query) from now on; an
  // answer that isn't {status, body} is a 200 with that body.
  answer(methodAndRoute: string, answer: RouteAnswer): void {
    this.routes.set(methodAndRoute, answer);
  }

  // Requests whose path starts with the text, in order.
  sent(pathStart: string): RecordedRequest[] {
    return this.requests.filter((r) => r.path.startsWith(pathStart));
  }

  private reply(request: RecordedRequest): Reply {
    const route = request.path.split('?')[0];
    if (route === '/api/auth/login') {
      const email = String(request.body?.email ?? '');
      if (!this.accounts.has(email)) return { status: 422, body: { errors: { password: ["That email and password don't match."] } } };
      return { status: 200, body: { token: `stand-in-token-${++this.issued}`, user: { email, name: this.accounts.get(email) } } };
    }
    if (route === '/api/auth/logout') {
      this.ended.add(request.authorization);
      return { status: 204 };
    }
    if (!request.authorization.startsWith('Bearer stand-in-token-') || this.ended.has(request.authorization))
      return { status: 401, body: { message: 'Unauthenticated.' } };
    const custom = this.routes.get(`${request.method} ${route}`);
    if (custom) {
      const answered = custom(request);
      if (typeof answered === 'object' && answered !== null && 'status' in answered) return answered as Reply;
      return { status: 200, body: answered };
    }
    if (request.method === 'POST' && route === '/api/tax/calculate') return { status: 200, body: taxFixture(request.body ?? {}) };
    return { status: 404, body: { message: 'No such route.' } };
  }
}

// Every line taxed at its destination state's fixed rate, under that state.
function taxFixture(body: Record<string, unknown>) {
  const state = String((body.destination as { state?: string } | undefined)?.state ?? '');
  const lines = ((body.lines as { index: number }[] | undefined) ?? []).map((line) => ({ index: line.index, rate_ppm: FIXTURE_RATES[state] ?? 0 }));
  return { state, lines };
}

// The stand-in server for the tests of the calling describe block: started
// before the hooks registered after this call (so the application can be
// pointed at it), stopped after them.
export function standInAccountServer(): StandInAccountServer {
  const server = new StandInAccountServer();
  beforeAll(() => server.start());
  afterAll(() => server.stop());
  return server;
}
