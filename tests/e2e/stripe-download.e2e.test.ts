import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { standInAccountServer } from './accountServer';
import { bundleModule } from './bundle';
import { launchBrowser, offerProtectionAsMade, startApp, withBusyMachineLimits, type RunningApp } from './harness';

// The online payments download on a real company file: the sales modules run
// in Chromium against the application in browser mode, so the bank lines,
// payments, fees and claims meet the real schema and commands. The payment
// routes reach a stand-in account server on loopback through server_request,
// signed in through the bridge; the server answers from fixtures and records
// every request.
const RECEIVABLE = 3;
const SALES = 11;
const DAY = 86_400;

describe('the online payments download against the stand-in account server', () => {
  const server = standInAccountServer();
  let app: RunningApp;
  let browser: Browser;
  let page: Page;
  let db: string;
  const ids: Record<string, number> = {};
  const now = Math.floor(Date.now() / 1000);
  const items = () => [
    // 100.00 by card on an invoice with 60.00 open, a fee of 3.20.
    { id: 'ch_1', type: 'charge', created: now - 3600, currency: 'usd', amount_cents: 10_000, fee_cents: 320, invoice_id: ids.invoice, customer_name: 'Acme', method: 'card' },
    // In euros: neither a line nor a posting.
    { id: 'ch_eur', type: 'charge', created: now - 3000, currency: 'EUR', amount_cents: 5_000, fee_cents: 150, invoice_id: ids.invoice, customer_name: 'Acme', method: 'card' },
    // Dated inside the closed books: its payment can't be saved.
    { id: 'ch_old', type: 'charge', created: now - 400 * DAY, currency: 'usd', amount_cents: 2_500, fee_cents: 0, invoice_id: ids.second, customer_name: 'Acme', method: 'us_bank_account' },
  ];

  const ok = async (name: string, args: unknown = {}) => {
    const answer = await app.call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(200);
    return answer.body;
  };
  const select = async (query: string, values: unknown[] = []) => (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  const download = () => page.evaluate(() => (window as never as { sales: { downloadStripeActivity: () => Promise<unknown> } }).sales.downloadStripeActivity());
  const paths = (route: string) => server.requests.filter((r) => r.path.split('?')[0] === route).map((r) => r.body ?? {});

  // The payment routes as the account server answers them.
  server.answer('GET /api/stripe/status', () => ({ connected: true, connected_at: now - 30 * DAY }));
  server.answer('POST /api/stripe/activity', () => ({
    items: items(), links: [], balance: { available_cents: 9_680, pending_cents: 0, payouts: [] }, complete: true, until: null,
  }));
  server.answer('POST /api/stripe/claims', (request) => ({ granted: request.body?.items }));
  server.answer('POST /api/stripe/claims/done', () => ({}));

  beforeAll(async () => {
    const [code, banking, started] = await Promise.all([
      bundleModule('src/sales/index.ts', 'sales'), bundleModule('src/banking/index.ts', 'banking'), startApp(server.appArgs()),
    ]);
    app = started;
    server.addAccount('ann@example.com', 'Ann Example');
    await ok('account_sign_in', { email: 'ann@example.com', password: 'correct horse battery' });
    db = ((await app.call('current_company')).body as { url: string }).url;
    browser = await launchBrowser(app.home);
    const context = await browser.newContext({ bypassCSP: true });
    await offerProtectionAsMade(context);
    page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    await page.addScriptTag({ content: code });
    await page.addScriptTag({ content: banking });

    for (const [name, table] of [['acme', 'payees'], ['stripe', 'payees'], ['clearing', 'accounts'], ['fees', 'accounts'], ['invoice', 'transactions'], ['second', 'transactions']] as const)
      ids[name] = (await ok('new_row_id', { table })) as number;
    const setting = (key: string, value: string | number) => ({ sql: 'INSERT INTO settings (key, value) VALUES ($1, $2)', params: [key, String(value)] });
    await ok('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Stripe', 'asset', 'bank', 'checking')", params: [ids.clearing] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Stripe fees', 'expense')", params: [ids.fees] },
        { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Acme', 1)", params: [ids.acme] },
        { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Stripe', 1)", params: [ids.stripe] },
        setting('stripe_connected', '1'),
        setting('stripe_account', ids.clearing),
        setting('stripe_fee_account', ids.fees),
        setting('stripe_payee', ids.stripe),
        setting('stripe_since', now - 500 * DAY),
      ],
    });
    const invoice = (id: number, date: string, reference: string, amount: number) =>
      ok('save_transaction', {
        id: null,
        txn: { kind: 'invoice', date, reference, payeeId: ids.acme, splits: [{ accountId: RECEIVABLE, amount }, { accountId: SALES, amount: -amount }] },
      });
    ids.invoice = (await invoice(ids.invoice, '2020-01-15', '1001', 10_000)) as number;
    ids.second = (await invoice(ids.second, '2020-01-16', '1002', 2_500)) as number;
    await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'payment', date: '2020-01-20', payeeId: ids.acme,
        splits: [{ accountId: ids.clearing, amount: 4_000 }, { accountId: RECEIVABLE, amount: -4_000 }],
        applications: [{ invoiceId: ids.invoice, amount: 4_000 }],
      },
    });
    // The books are closed through a day after the old charge.
    const closedThrough = new Date((now - 399 * DAY) * 1000).toISOString().slice(0, 10);
    await ok('save_together', { writes: [setting('closing_date', closedThrough)] });
  }, 90_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a card payment is recorded with its fee; a failed posting stays unconfirmed; a second run records nothing', async () => {
    const first = (await download()) as { added: number; recorded: number; handled: number; failure: string | null };
    expect(first).toMatchObject({ added: 3, recorded: 1, handled: 2 });
    expect(first.failure).toMatch(/^The books are closed through /);

    const lines = await select("SELECT external_id, amount, status, description FROM bank_lines WHERE account_id = $1 ORDER BY external_id", [ids.clearing]);
    expect(lines).toEqual([
      { external_id: 'stripe:ch_1', amount: 10_000, status: 'added', description: 'Stripe · Payment · Acme · Invoice 1001' },
      { external_id: 'stripe:ch_1:fee', amount: -320, status: 'added', description: 'Stripe fee · Invoice 1001' },
      { external_id: 'stripe:ch_old', amount: 2_500, status: 'new', description: 'Stripe · Payment · Acme · Invoice 1002' },
    ]);
    const [payment] = await select(
      `SELECT t.memo, t.payee_id, (SELECT SUM(amount) FROM splits WHERE transaction_id = t.id AND amount > 0) AS amount,
              (SELECT group_concat(invoice_id || ':' || amount) FROM payment_applications WHERE payment_id = t.id) AS applied
         FROM transactions t WHERE t.kind = 'payment' AND t.memo LIKE 'Paid online%'`,
    );
    // 100.00 paid, 60.00 of it on the invoice: 40.00 stays as Acme's credit.
    expect(payment).toEqual({ memo: 'Paid online (card) through Stripe', payee_id: ids.acme, amount: 10_000, applied: `${ids.invoice}:6000` });
    expect(await select("SELECT t.memo, t.payee_id, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id WHERE t.kind = 'expense' AND s.amount > 0")).toEqual([
      { memo: 'Stripe fee for invoice 1001', payee_id: ids.stripe, account_id: ids.fees, amount: 320 },
    ]);
    expect(await select('SELECT detail FROM accounts WHERE id = $1', [ids.clearing])).toEqual([{ detail: 'payment_processor' }]);
    // Downloaded lines can't be fetched again: their import is never offered for undoing.
    const undoable = await page.evaluate((id) => (window as never as { banking: { lastUndoableImport: (id: number) => Promise<unknown> } }).banking.lastUndoableImport(id), ids.clearing);
    expect(undoable).toBeNull();
    expect(await select('SELECT amount, source FROM bank_balances WHERE account_id = $1', [ids.clearing])).toEqual([{ amount: 9_680, source: 'download' }]);

    // Claimed: the two items with postings; confirmed: only the one whose postings all saved.
    expect(paths('/api/stripe/claims').map((b) => b.items)).toEqual([['ch_1', 'ch_old']]);
    expect(paths('/api/stripe/claims/done').map((b) => b.items)).toEqual([['ch_1']]);
    // Every request went signed, with the token the sign-in was given.
    expect(new Set(server.sent('/api/stripe/').map((r) => r.authorization))).toEqual(new Set(['Bearer stand-in-token-1']));
    const since = await select("SELECT value FROM settings WHERE key = 'stripe_since'");
    expect(since).toEqual([{ value: String(now - 3000 - 60) }]);

    server.requests.length = 0;
    const second = (await download()) as { added: number; recorded: number; handled: number };
    expect(second).toMatchObject({ added: 0, recorded: 0, handled: 0 });
    // Only the unconfirmed item is tried again, and it is still not confirmed.
    expect(paths('/api/stripe/claims')).toEqual([expect.objectContaining({ items: ['ch_old'] })]);
    expect(paths('/api/stripe/claims/done')).toEqual([]);
    expect(await select("SELECT COUNT(*) AS n FROM transactions WHERE memo LIKE 'Paid online%' OR memo LIKE 'Stripe fee%'")).toEqual([{ n: 2 }]);
  });
});
