import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { bundleModule } from './bundle';
import { bridgeCalls, launchBrowser, offerProtectionAsMade, startApp, withBusyMachineLimits, type RunningApp } from './harness';

// The sales data layer on a real company file: the page's own modules are
// bundled from source and run in Chromium against the application in browser
// mode, so their SQL meets the real schema and their commands the real back
// end. The application is pointed at an account server with the command-line
// options; nobody is signed in, so no request may leave.

// Starter chart of a new company file (it has no bank account).
const RECEIVABLE = 3;
const SALES_TAX_PAYABLE = 7;
const SALES = 11;

describe('sales data on a real company', () => {
  let app: RunningApp;
  let browser: Browser;
  let page: Page;
  let db: string;
  let caFolder: string;
  const ids: Record<string, number> = {};

  const { ok } = bridgeCalls(() => app);
  const select = async (query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  // Runs a function of the bundled modules in the page: window.sales.
  const inPage = <T>(script: string, arg: unknown = null) =>
    page.evaluate(
      ([body, value]) => new Function('sales', 'arg', `return (async () => { ${body} })();`)((window as never)['sales'], value),
      [script, arg] as const,
    ) as Promise<T>;
  const failureOf = (script: string) => inPage<string>(`try { ${script}; return 'no failure'; } catch (e) { return String(e); }`);

  beforeAll(async () => {
    caFolder = mkdtempSync(join(tmpdir(), 'wendrosil-ca-'));
    writeFileSync(join(caFolder, 'ca.pem'), '-----BEGIN CERTIFICATE-----\n');
    const [code, started] = await Promise.all([
      bundleModule('src/sales/index.ts', 'sales'),
      startApp(['--account-server', 'https://127.0.0.1:9/', '--account-server-ca', join(caFolder, 'ca.pem')]),
    ]);
    app = started;
    db = ((await app.call('current_company')).body as { url: string }).url;
    browser = await launchBrowser(app.home);
    const context = await browser.newContext({ bypassCSP: true });
    await offerProtectionAsMade(context);
    page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    await page.addScriptTag({ content: code });
  }, 90_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
    if (caFolder) rmSync(caFolder, { recursive: true, force: true });
  });

  test('tax rates: added, a name taken in any case refused, the automatic rate beside a manual "Automatic"', async () => {
    ids.state = await inPage<number>(
      `return sales.saveTaxRate(null, { name: ' State ', ratePpm: 72500, accountId: arg, isActive: true })`,
      SALES_TAX_PAYABLE,
    );
    expect(await failureOf(`await sales.saveTaxRate(null, { name: 'state', ratePpm: 1, accountId: ${SALES_TAX_PAYABLE}, isActive: true })`)).toBe(
      'There\'s already a tax rate named "state".',
    );
    expect(await failureOf(`await sales.saveTaxRate(null, { name: '  ', ratePpm: 1, accountId: 7, isActive: true })`)).toBe(
      'Give the tax rate a name.',
    );
    await inPage(`await sales.saveTaxRate(null, { name: 'AUTOMATIC', ratePpm: 10000, accountId: 7, isActive: false })`);
    await inPage(`await sales.setAutomaticTaxRate(7); await sales.setAutomaticTaxRate(7); await sales.setDefaultTaxRate(${ids.state})`);
    expect(await select('SELECT name, rate_ppm, is_active, is_auto FROM tax_rates ORDER BY name')).toEqual([
      { name: 'AUTOMATIC', rate_ppm: 10000, is_active: 0, is_auto: 0 },
      { name: 'Automatic (by address)', rate_ppm: 0, is_active: 1, is_auto: 1 },
      { name: 'State', rate_ppm: 72500, is_active: 1, is_auto: 0 },
    ]);
    expect(await inPage('return sales.defaultTaxRateId()')).toBe(ids.state);
  });

  test('an invoice of 19.99 at 7.25% comes to 21.44, and its tax fills the second quarter', async () => {
    const tables: Record<string, string> = { design: 'products', checking: 'accounts' };
    for (const name of ['acme', 'tax', 'vendor', 'design', 'worker', 'checking'])
      ids[name] = (await ok('new_row_id', { table: tables[name] ?? 'payees' })) as number;
    const CHECKING = ids.checking;
    await ok('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')", params: [CHECKING] },
        { sql: 'INSERT INTO payees (id, name, is_customer) VALUES ($1, $2, 1)', params: [ids.acme, 'Acme'] },
        { sql: 'INSERT INTO payees (id, name, is_customer) VALUES ($1, $2, 1)', params: [ids.tax, 'Texan Co'] },
        { sql: 'INSERT INTO payees (id, name, is_vendor) VALUES ($1, $2, 1)', params: [ids.vendor, 'Virginia Tax'] },
        { sql: 'INSERT INTO payees (id, name, is_employee) VALUES ($1, $2, 1)', params: [ids.worker, 'Wes'] },
        { sql: "INSERT INTO products (id, name, kind, price, income_account_id) VALUES ($1, 'Design', 'service', 8000, $2)", params: [ids.design, SALES] },
      ],
    });
    const summary = await inPage<{ splits: unknown[]; total: number; tax: number }>(
      `const line = { ...sales.newInvoiceLine(${SALES}), description: 'Widget', rate: '19.99' };
       return sales.summarizeDocumentLines(${RECEIVABLE}, [line], { rateId: arg, ratePpm: 72500, accountId: ${SALES_TAX_PAYABLE} });`,
      ids.state,
    );
    expect(summary).toMatchObject({ total: 2144, tax: 145 });
    ids.invoice = (await ok('save_transaction', {
      id: null,
      txn: { kind: 'invoice', date: '2025-05-14', dueDate: '2025-06-13', reference: '1045', payeeId: ids.acme, splits: summary.splits },
    })) as number;
    // A credit memo takes back part of a second invoice's tax in July.
    const credit = await inPage<{ splits: { amount: number }[] }>(
      `const line = { ...sales.newInvoiceLine(${SALES}), rate: '10.00' };
       return sales.summarizeDocumentLines(${RECEIVABLE}, [line], { rateId: arg, ratePpm: 72500, accountId: ${SALES_TAX_PAYABLE} });`,
      ids.state,
    );
    await ok('save_transaction', {
      id: null,
      txn: { kind: 'credit_memo', date: '2025-07-02', payeeId: ids.acme, splits: credit.splits.map((s) => ({ ...s, amount: -s.amount })) },
    });
    await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'payment', date: '2025-05-20', payeeId: ids.acme,
        splits: [{ accountId: CHECKING, amount: 1000 }, { accountId: RECEIVABLE, amount: -1000 }],
        applications: [{ invoiceId: ids.invoice, amount: 1000 }],
      },
    });
    const paymentRow = (await ok('new_row_id', { table: 'sales_tax_payments' })) as number;
    ids.taxPayment = (await ok('save_transaction', {
      id: null,
      txn: {
        kind: 'expense', date: '2025-07-15', payeeId: ids.vendor, memo: 'Sales tax 2025-04-01 to 2025-06-30',
        splits: [{ accountId: CHECKING, amount: -145 }, { accountId: SALES_TAX_PAYABLE, amount: 145 }],
      },
      also: [{
        sql: 'INSERT INTO sales_tax_payments (id, transaction_id, period_start, period_end) VALUES ($1, $2, $3, $4)',
        params: [paymentRow, { savedId: true }, '2025-04-01', '2025-06-30'],
      }],
    })) as number;

    expect(await inPage('return sales.loadInvoices()')).toEqual([
      { id: ids.invoice, payee_id: ids.acme, number: '1045', date: '2025-05-14', due_date: '2025-06-13', memo: null, total: 2144, paid: 1000, customer: 'Acme' },
    ]);
    const activity = await inPage<unknown[]>('return sales.taxActivityRows()');
    expect(activity).toEqual([
      { date: '2025-05-14', rate_id: ids.state, state: null, taxable: 1999, tax: 145 },
      { date: '2025-07-02', rate_id: ids.state, state: null, taxable: -1000, tax: -73 },
    ]);
    expect(await inPage('return sales.salesTaxPaymentRows()')).toEqual([
      { period_start: '2025-04-01', date: '2025-07-15', payment_id: ids.taxPayment, amount: 145 },
    ]);
    expect(await inPage('return sales.lastTaxPaymentAccount()')).toBe(ids.checking);
    const rates = await inPage<{ name: string; collected: number; account_name: string }[]>('return sales.loadTaxRates()');
    expect(rates.find((rate) => rate.name === 'State')).toMatchObject({ collected: 72, account_name: 'Sales Tax Payable' });

    const periods = await inPage<{ start: string; due: string; tax: number; paid: number; status: string }[]>(
      `const settings = sales.filingSettings({ sales_tax_frequency: 'quarterly' });
       return sales.buildReturns(settings, await sales.taxActivityRows(), await sales.salesTaxPaymentRows(), '2025-10-25');`,
    );
    expect(periods.map(({ start, due, tax, paid, status }) => ({ start, due, tax, paid, status }))).toEqual([
      { start: '2025-10-01', due: '2026-01-20', tax: 0, paid: 0, status: 'open' },
      { start: '2025-07-01', due: '2025-10-20', tax: -73, paid: 0, status: 'none' },
      { start: '2025-04-01', due: '2025-07-20', tax: 145, paid: 145, status: 'paid' },
    ]);
  });

  test('estimates read back as invoices, and unbilled time is valued at the service price', async () => {
    const estimate = (await ok('new_row_id', { table: 'estimates' })) as number;
    const splits = [{ accountId: RECEIVABLE, amount: 5000 }, { accountId: SALES, amount: -5000, memo: 'Survey' }];
    const entries = [
      [90, 1, null], // billable, unbilled: 120.00
      [100, 1, null], // 133.33
      [60, 0, null], // not billable
    ];
    const writes = [
      {
        sql: `INSERT INTO estimates (id, number, payee_id, date, expires, status, memo, splits, total, ship_to, delivery, tax_state)
              VALUES ($1, 'Q-1001', $2, '2025-05-01', '2025-05-31', 'accepted', 'Thanks', $3, 5000, '9 Elm St', 'ship', 'TX')`,
        params: [estimate, ids.acme, JSON.stringify(splits)],
      },
      ...(await Promise.all(entries.map(async ([minutes, billable]) => ({
        sql: `INSERT INTO time_entries (id, date, person_id, customer_id, product_id, minutes, billable) VALUES ($1, '2025-05-02', $2, $3, $4, $5, $6)`,
        params: [await ok('new_row_id', { table: 'time_entries' }), ids.worker, ids.acme, ids.design, minutes, billable],
      })))),
    ];
    await ok('save_together', { writes });
    expect(await inPage('return sales.estimateAsInvoice(arg)', estimate)).toEqual({
      id: estimate,
      status: 'accepted',
      invoiceId: null,
      txn: {
        kind: 'invoice', date: '2025-05-01', reference: 'Q-1001', memo: 'Thanks', payeeId: ids.acme, dueDate: '2025-05-31',
        shipTo: '9 Elm St', delivery: 'ship', taxState: 'TX', splits,
      },
    });
    expect(await inPage('return sales.estimateAsInvoice(987654)')).toBeNull();
    expect(await inPage('return sales.unbilledTime()')).toEqual({ minutes: 190, value: 25333, customers: 1 });
  });

  test('the account server is the one on the command line, and nothing goes to it signed out', async () => {
    expect(await ok('account_status')).toMatchObject({ server_url: 'https://127.0.0.1:9', signed_in: false });
    const body = { company: { ref: 'r', name: 'Acme' }, lines: [] };
    expect((await app.call('server_request', { method: 'POST', path: '/api/tax/calculate', body })).body).toBe(
      'Sign in to your Wendrosil account first (Your settings → Wendrosil account).',
    );
    expect((await app.call('server_request', { method: 'POST', path: '/api/auth/login', body })).body).toBe(
      'Not a server route the app uses.',
    );
    expect((await app.call('account_set_server', { url: 'https://evil.example' })).body).toBe(
      'Command account_set_server not allowed by ACL',
    );
  });
});
