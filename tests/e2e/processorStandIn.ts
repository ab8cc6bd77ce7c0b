// A stand-in of the card processor's REST API for browser tests (a test
// double: the processor is another company's service). Plain HTTP on
// 127.0.0.1, which is all the account server lets its key go to besides
// HTTPS. It answers the endpoints the server's online-payment routes use from
// the fixtures in server/testing/fixtures/processor/ (the server's own tests
// read the same files), checks the key, and records every request.
import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { repoRoot } from './harness';

export const PROCESSOR_KEY = 'sk_test_standin_51Hx';

export interface ProcessorRequest {
  method: string;
  path: string; // without the query
  fields: URLSearchParams; // the query's or the form's
  authorization: string;
  account: string; // the Stripe-Account header
}

type Json = Record<string, unknown>;

export function processorFixture(name: string): Json {
  return JSON.parse(readFileSync(join(repoRoot, 'server/testing/fixtures/processor', `${name}.json`), 'utf8')) as Json;
}

export class ProcessorStandIn {
  readonly requests: ProcessorRequest[] = [];
  account: Json = processorFixture('account');
  transactions: Json[] = processorFixture('balance-transactions') as unknown as Json[];
  balance: Json = processorFixture('balance');
  payouts: Json = processorFixture('payouts');
  url = '';
  private server: Server | null = null;
  private made = 0;

  async start(): Promise<void> {
    this.server = createServer((request, response) => {
      let text = '';
      request.on('data', (chunk) => (text += chunk));
      request.on('end', () => {
        const address = new URL(request.url ?? '/', 'http://stand-in');
        const recorded: ProcessorRequest = {
          method: request.method ?? '',
          path: address.pathname,
          fields: request.method === 'GET' ? address.searchParams : new URLSearchParams(text),
          authorization: request.headers.authorization ?? '',
          account: String(request.headers['stripe-account'] ?? ''),
        };
        this.requests.push(recorded);
        const [status, body] = this.answer(recorded);
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(body));
      });
    });
    await new Promise<void>((done) => this.server!.listen(0, '127.0.0.1', done));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    await new Promise((done) => (this.server ? this.server.close(done) : done(undefined)));
  }

  // The account, as set up at the processor (its owner finished the forms).
  setUp(): void {
    this.account = processorFixture('account-set-up');
  }

  sent(method: string, pathStart: string): ProcessorRequest[] {
    return this.requests.filter((r) => r.method === method && r.path.startsWith(pathStart));
  }

  private answer(request: ProcessorRequest): [number, unknown] {
    if (request.authorization !== `Bearer ${PROCESSOR_KEY}`) return [401, { error: { message: 'Invalid API Key provided: sk_test_****' } }];
    const { method, path, fields } = request;
    const id = ++this.made;
    if (method === 'POST' && path === '/v1/accounts') return [200, { id: 'acct_standin_1', object: 'account' }];
    if (method === 'POST' && path === '/v1/account_links')
      return [200, { object: 'account_link', url: `https://connect.processor.example/setup/${fields.get('account')}` }];
    if (method === 'GET' && path.startsWith('/v1/accounts/')) return [200, { ...this.account, id: path.slice('/v1/accounts/'.length) }];
    if (method === 'POST' && path === '/v1/prices') return [200, { id: `price_${id}`, object: 'price' }];
    if (method === 'POST' && path === '/v1/payment_links')
      return [200, { id: `plink_${id}`, object: 'payment_link', active: true, url: `https://buy.processor.example/plink_${id}` }];
    if (method === 'POST' && path.startsWith('/v1/payment_links/'))
      return [200, { id: path.slice('/v1/payment_links/'.length), object: 'payment_link', active: fields.get('active') !== 'false' }];
    if (method === 'GET' && path === '/v1/balance_transactions') return [200, this.transactionsPage(fields)];
    if (method === 'GET' && path === '/v1/balance') return [200, this.balance];
    if (method === 'GET' && path === '/v1/payouts') return [200, this.payouts];
    return [404, { error: { message: `Unrecognized request URL (${method}: ${path}).` } }];
  }

  private transactionsPage(fields: URLSearchParams) {
    const from = Number(fields.get('created[gte]') ?? 0);
    const before = Number(fields.get('created[lt]') ?? Number.MAX_SAFE_INTEGER);
    const limit = Number(fields.get('limit') ?? 10);
    const listed = this.transactions
      .filter((t) => (t.created as number) >= from && (t.created as number) < before)
      .sort((a, b) => (b.created as number) - (a.created as number));
    return { object: 'list', data: listed.slice(0, limit), has_more: listed.length > limit };
  }
}

// The stand-in for the tests of the calling describe block, started before
// the hooks registered after this call.
export function processorStandIn(): ProcessorStandIn {
  const processor = new ProcessorStandIn();
  beforeAll(() => processor.start());
  afterAll(() => processor.stop());
  return processor;
}
