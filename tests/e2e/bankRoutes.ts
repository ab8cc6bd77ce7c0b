// The account server for bank feed tests: the real wendrosil-server signs
// accounts in, and in front of it a stand-in answers the bank routes
// ("/api/bank/..."), which our server can't offer: they need a bank data
// service that can't run here. The stand-in is HTTPS on loopback with a
// throwaway certificate only the application under test trusts; it forwards
// every other request to the real server unchanged and records the bank
// requests it answers. Each test scripts the bank's answers.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request as httpsRequest, type Server } from 'node:https';
import type { IncomingHttpHeaders } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { AccountServerProcess } from './accountServerProcess';

export interface BankRequest {
  method: string;
  path: string; // with its query
  body: Record<string, unknown> | null;
}

type Reply = { status: number; body?: unknown };
// An answer that isn't {status: number, body} is a 200 with that body (a
// link status's own `status` is text).
export type BankAnswer = (request: BankRequest) => Reply | unknown;

const isReply = (answer: unknown): answer is Reply =>
  typeof answer === 'object' && answer !== null && typeof (answer as { status?: unknown }).status === 'number';

interface Forwarded {
  status: number;
  headers: IncomingHttpHeaders;
  body: Buffer;
}

export class BankRoutesStandIn {
  readonly requests: BankRequest[] = [];
  private readonly folder = mkdtempSync(join(tmpdir(), 'wendrosil-bank-routes-'));
  readonly caFile = join(this.folder, 'stand-in.pem');
  private readonly realServer = new AccountServerProcess();
  private proxy: Server | null = null;
  private readonly routes = new Map<string, BankAnswer>();
  url = '';
  // Turning two-step sign-in on needs the login key only the application
  // derives from the password; screens that need it on say so here, and the
  // account's details are answered with it on.
  twoStepOn = false;

  async start(): Promise<void> {
    await this.realServer.start();
    const keyFile = join(this.folder, 'stand-in-key.pem');
    execFileSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
      '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
      '-keyout', keyFile, '-out', this.caFile,
    ], { stdio: 'ignore' });
    this.proxy = createServer({ key: readFileSync(keyFile), cert: readFileSync(this.caFile) }, (request, response) => {
      const chunks: Buffer[] = [];
      request.on('data', (chunk: Buffer) => chunks.push(chunk));
      request.on('end', () => {
        const body = Buffer.concat(chunks);
        const path = request.url ?? '/';
        const method = request.method ?? 'GET';
        const reply = path.startsWith('/api/bank/')
          ? this.answerBank(method, path, request.headers, body)
          : this.forward(method, path, request.headers, body).then((r) => (method === 'GET' && path === '/api/me' ? this.withTwoStep(r) : r));
        reply.then(
          (r) => {
            response.writeHead(r.status, r.headers);
            response.end(r.body);
          },
          (e: unknown) => {
            response.writeHead(502, { 'Content-Type': 'application/json' });
            response.end(JSON.stringify({ message: String(e) }));
          },
        );
      });
    });
    await new Promise<void>((done) => this.proxy!.listen(0, '127.0.0.1', done));
    this.url = `https://127.0.0.1:${(this.proxy.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    await new Promise((done) => (this.proxy ? this.proxy.close(done) : done(undefined)));
    await this.realServer.stop();
    rmSync(this.folder, { recursive: true, force: true });
  }

  // The application's options that point it at the stand-in.
  appArgs(): string[] {
    return ['--account-server', this.url, '--account-server-ca', this.caFile];
  }

  // Answers "{METHOD} {path without its query}" from now on.
  answer(methodAndRoute: string, answer: BankAnswer): void {
    this.routes.set(methodAndRoute, answer);
  }

  // The bank requests whose path starts with the text, in order.
  sent(pathStart: string): BankRequest[] {
    return this.requests.filter((r) => r.path.startsWith(pathStart));
  }

  // The code of the newest e-mail the real server sent (its last line).
  latestEmailCode(): string {
    const newest = readdirSync(this.realServer.outbox).sort().at(-1);
    if (!newest) throw new Error('the server sent no e-mail');
    return readFileSync(join(this.realServer.outbox, newest), 'utf8').trim().split('\n').at(-1)!.trim();
  }

  private withTwoStep(reply: Forwarded): Forwarded {
    if (!this.twoStepOn || reply.status !== 200) return reply;
    const me = JSON.parse(reply.body.toString('utf8')) as { user: Record<string, unknown> };
    me.user.two_factor = true;
    const body = Buffer.from(JSON.stringify(me));
    const { 'transfer-encoding': _chunked, ...headers } = reply.headers;
    return { ...reply, headers: { ...headers, 'content-length': String(body.length) }, body };
  }

  private forward(method: string, path: string, headers: IncomingHttpHeaders, body: Buffer): Promise<Forwarded> {
    const target = new URL(path, this.realServer.url);
    return new Promise((done, failed) => {
      const outgoing = httpsRequest(
        target,
        { method, headers: { ...headers, host: target.host }, ca: readFileSync(this.realServer.caFile) },
        (incoming) => {
          const chunks: Buffer[] = [];
          incoming.on('data', (chunk: Buffer) => chunks.push(chunk));
          incoming.on('end', () => done({ status: incoming.statusCode ?? 502, headers: incoming.headers, body: Buffer.concat(chunks) }));
        },
      );
      outgoing.on('error', failed);
      outgoing.end(body);
    });
  }

  // A bank request is answered only for a sign-in the real server still
  // accepts, as the account server would.
  private async answerBank(method: string, path: string, headers: IncomingHttpHeaders, raw: Buffer): Promise<Forwarded> {
    const me = await this.forward('GET', '/api/me', { authorization: headers.authorization ?? '' }, Buffer.alloc(0));
    if (me.status !== 200) return me;
    let body: Record<string, unknown> | null = null;
    try {
      body = raw.length > 0 ? (JSON.parse(raw.toString('utf8')) as Record<string, unknown>) : null;
    } catch {
      body = null;
    }
    const recorded = { method, path, body };
    this.requests.push(recorded);
    const custom = this.routes.get(`${method} ${path.split('?')[0]}`);
    let reply: Reply = { status: 404, body: { message: "This server doesn't offer that yet." } };
    if (custom) {
      const answered = custom(recorded);
      reply = isReply(answered) ? answered : { status: 200, body: answered };
    }
    return {
      status: reply.status,
      headers: reply.body === undefined ? {} : { 'content-type': 'application/json' },
      body: Buffer.from(reply.body === undefined ? '' : JSON.stringify(reply.body)),
    };
  }
}

// The stand-in for the tests of the calling describe block: started before
// the hooks registered after this call, stopped after them.
export function bankRoutesStandIn(): BankRoutesStandIn {
  const server = new BankRoutesStandIn();
  beforeAll(() => server.start(), 60_000);
  afterAll(() => server.stop());
  return server;
}
