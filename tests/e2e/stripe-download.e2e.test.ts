import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { accountServerProcess } from './accountServerProcess';
import { bundleModule } from './bundle';
import { launchBrowser, offerProtectionAsMade, startApp, withBusyMachineLimits, type RunningApp } from './harness';
import { PROCESSOR_KEY, processorStandIn } from './processorStandIn';

// The online payments download on a real company file: the sales modules run
// in Chromium against the application in browser mode, so the bank lines,
// payments, fees and claims meet the real schema and commands. The payment
// routes reach the account server itself (wendrosil-server on loopback)
// through server_request, signed in through the bridge; the server asks a
// stand-in of the card processor, which answers from fixtures.
const RECEIVABLE = 3;
const SALES = 11;
const DAY = 86_400;
const COMPANY_REF = '5d0c3a43-8d8b-4b53-9f3e-0e8a1d1c2b7a';

describe('the online payments download against the account server', () => {
  const processor = processorStandIn();
  const server = accountServerProcess(() => ({ processor: { url: processor.url, key: PROCESSOR_KEY } }));
  let app: RunningApp;
  let browser: Browser;
  let page: Page;
  let db: string;
  let token = '';
  const ids: Record<string, number> = {};
  const now = Math.floor(Date.now() / 1000);
  // The processor's balance transactions, each with its charge.
  const charge = (id: string, created: number, currency: string, amount: number, fee: number, invoice: number, method: string) => ({
    id, object: 'balance_transaction', type: 'charge', created, currency, amount, fee, description: null, status: 'available',
    source: { object: 'charge', status: 'succeeded', metadata: { company_ref: COMPANY_REF, invoice_id: String(invoice) }, billing_details: { name: 'Acme' }, payment_method_details: { type: method } },
  });
  const transactions = () => [
    // 100.00 by card on an invoice with 60.00 open, a fee of 3.20.
    charge('txn_1', now - 3600, 'usd', 10_000, 320, ids.invoice, 'card'),
    // In euros: neither a line nor a posting.
    charge('txn_eur', now - 3000, 'eur', 5_000, 150, ids.invoice, 'card'),
    // Dated inside the closed books: its payment can't be saved.
    charge('txn_old', now - 400 * DAY, 'usd', 2_500, 0, ids.second, 'us_bank_account'),
  ];
  const claim = async (device: string, items: string[]) =>
    (await server.request('POST', '/api/stripe/claims', { company_ref: COMPANY_REF, device, items }, token)).body?.granted;

  const ok = async (name: string, args: unknown = {}) => {
    const answer = await app.call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(200);
    return answer.body;
  };
  const select = async (query: string, values: unknown[] = []) => (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  const download = () => page.evaluate(() => (window as never as { sales: { downloadStripeActivity: () => Promise<unknown> } }).sales.downloadStripeActivity());

  beforeAll(async () => {
    const [code, banking, started] = await Promise.all([
      bundleModule('src/sales/index.ts', 'sales'), bundleModule('src/banking/index.ts', 'banking'), startApp(server.appArgs()),
    ]);
    app = started;
    token = await server.signUp('ann@example.com', 'correct horse battery', 'Ann Example');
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
        setting('company_ref', COMPANY_REF),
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

    // The company connected at the processor (its owner finished the forms there).
    expect((await server.request('POST', '/api/stripe/connect', { company_ref: COMPANY_REF }, token)).status).toBe(200);
    processor.setUp();
    processor.transactions = transactions();
    processor.balance = { object: 'balance', available: [{ amount: 9_680, currency: 'usd' }], pending: [{ amount: 0, currency: 'usd' }] };
    processor.payouts = { object: 'list', data: [], has_more: false };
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
      { external_id: 'stripe:txn_1', amount: 10_000, status: 'added', description: 'Stripe · Payment · Acme · Invoice 1001' },
      { external_id: 'stripe:txn_1:fee', amount: -320, status: 'added', description: 'Stripe fee · Invoice 1001' },
      { external_id: 'stripe:txn_old', amount: 2_500, status: 'new', description: 'Stripe · Payment · Acme · Invoice 1002' },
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

    // Claimed: the two items with postings; confirmed: only the one whose
    // postings all saved. Another computer gets neither; this one may try its
    // unconfirmed item again, never the confirmed one.
    expect([server.logged('POST', '/api/stripe/claims'), server.logged('POST', '/api/stripe/claims/done')]).toEqual([1, 1]);
    expect(await claim('another-computer', ['txn_1', 'txn_old'])).toEqual([]);
    const device = await page.evaluate(() => localStorage.getItem('wendrosil.deviceId'));
    expect(await claim(String(device), ['txn_1', 'txn_old'])).toEqual(['txn_old']);
    // The server asked the processor with the operator's key, on behalf of the company's own account.
    expect(new Set(processor.requests.map((r) => r.authorization))).toEqual(new Set([`Bearer ${PROCESSOR_KEY}`]));
    expect(processor.sent('GET', '/v1/balance_transactions').map((r) => [r.account, r.fields.get('created[gte]')])).toEqual([
      ['acct_standin_1', String(now - 500 * DAY)],
    ]);
    const since = await select("SELECT value FROM settings WHERE key = 'stripe_since'");
    expect(since).toEqual([{ value: String(now - 3000 - 60) }]);

    const claimsBefore = server.logged('POST', '/api/stripe/claims');
    const second = (await download()) as { added: number; recorded: number; handled: number };
    expect(second).toMatchObject({ added: 0, recorded: 0, handled: 0 });
    // The second run fetches from the newest item on: the old unconfirmed
    // item isn't fetched again (its line waits, new, for the user), and the
    // fetched ones are no longer new, so nothing is claimed or confirmed.
    expect(processor.sent('GET', '/v1/balance_transactions').at(-1)?.fields.get('created[gte]')).toBe(String(now - 3000 - 60));
    expect([server.logged('POST', '/api/stripe/claims') - claimsBefore, server.logged('POST', '/api/stripe/claims/done')]).toEqual([0, 1]);
    expect(await claim('another-computer', ['txn_old'])).toEqual([]);
    expect(await select("SELECT COUNT(*) AS n FROM transactions WHERE memo LIKE 'Paid online%' OR memo LIKE 'Stripe fee%'")).toEqual([{ n: 2 }]);
  });
});
