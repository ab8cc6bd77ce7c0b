import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { newRowId } from '../../src/db';
import { addOpenDocuments, parseAgingDetail } from '../../src/imports/aging';
import { ImportFailed, runImport } from '../../src/imports/importRun';
import { bringInJournal, parseJournalReport, planJournal } from '../../src/imports/journalCatchUp';
import { parseTrialBalance, planTrialBalance, setOpeningBalances } from '../../src/imports/openingBalances';
import { monthlyOpeningEntries } from '../../src/imports/plHistory';
import { openingEntriesBefore } from '../../src/reports';
import { loadAccounts, replaceTransactions } from '../../src/ledger';
import { bridgeCalls, startApp, type RunningApp } from './harness';
import { pageCodeTalksTo } from './pageOnApp';
import { STARTER } from './ledgerSession';

// The moving-in importers' data code against a fresh company in the real back
// end: what a run adds stays only when the whole run is saved.
describe('moving-in imports', () => {
  let app: RunningApp;
  let db: string;
  const { ok } = bridgeCalls(() => app);
  const select = async <T = Record<string, unknown>>(query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as T[];
  const count = async (table: string) => (await select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;

  beforeAll(async () => {
    app = await startApp();
    db = ((await app.call('current_company')).body as { url: string }).url;
    pageCodeTalksTo(app);
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('a run whose transactions are refused takes back the accounts, payees and roles it added', async () => {
    const existing = await newRowId('payees');
    await ok('save_together', { writes: [
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Kept Vendor', 0)", params: [existing] },
      { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2020-12-31')", params: [] },
    ] });
    const before = { accounts: await count('accounts'), payees: await count('payees'), txns: await count('transactions') };
    const failure = await runImport(async (run) => {
      const account = await newRowId('accounts');
      run.add('accounts', account, { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6990', 'Added by import', 'expense')", params: [account] });
      const payee = await newRowId('payees');
      run.add('payees', payee, { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'New Customer', 1)", params: [payee] });
      run.change(
        { sql: 'UPDATE payees SET is_customer = 1 WHERE id = $1', params: [existing] },
        { sql: 'UPDATE payees SET is_customer = 0 WHERE id = $1', params: [existing] },
      );
      await run.flush();
      expect(await count('accounts')).toBe(before.accounts + 1);
      // Dated inside the closed period, so the back end refuses the batch.
      await replaceTransactions([], [
        { kind: 'journal', date: '2025-01-02', splits: [{ accountId: account, amount: 100 }, { accountId: STARTER.sales, amount: -100 }] },
        { kind: 'journal', date: '2020-06-01', splits: [{ accountId: account, amount: 100 }, { accountId: STARTER.sales, amount: -100 }] },
      ]);
    }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ImportFailed);
    expect((failure as ImportFailed).nothingChanged).toBe(true);
    expect((failure as ImportFailed).message).toMatch(/^Nothing was changed: /);
    expect({ accounts: await count('accounts'), payees: await count('payees'), txns: await count('transactions') }).toEqual(before);
    expect(await select('SELECT is_customer FROM payees WHERE id = $1', [existing])).toEqual([{ is_customer: 0 }]);
    expect(await select("SELECT COUNT(*) AS n FROM accounts WHERE name = 'Added by import'")).toEqual([{ n: 0 }]);
    await ok('save_together', { writes: [{ sql: "DELETE FROM settings WHERE key = 'closing_date'", params: [] }] });
  });

  const closeBooksThrough = (date: string | null) =>
    ok('save_together', { writes: [date === null
      ? { sql: "DELETE FROM settings WHERE key = 'closing_date'", params: [] }
      : { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', $1) ON CONFLICT (key) DO UPDATE SET value = excluded.value", params: [date] }] });
  const snapshot = async () => ({
    accounts: await select('SELECT id, name, code FROM accounts ORDER BY id'),
    payees: await select('SELECT id, name, is_customer, is_vendor FROM payees ORDER BY id'),
    transactions: await select('SELECT id, kind, date, memo FROM transactions ORDER BY id'),
    splits: await select('SELECT transaction_id, account_id, amount, memo FROM splits ORDER BY id'),
  });

  const TRIAL = [
    ['Trial Balance'],
    ['As of December 31, 2025'],
    ['Account', 'Debit', 'Credit'],
    ['Checking', '5,000.00', ''],
    ['Accounts Receivable (A/R)', '1,250.00', ''],
    ['Delivery Van', '12,000.00', ''],
    ['Accounts Payable (A/P)', '', '400.00'],
    ['Van Loan', '', '9,000.00'],
    ['Opening Balance Equity', '', '8,850.00'],
    ['Total', '18,250.00', '18,250.00'],
  ];
  const AGING = [
    ['A/R Aging Detail'],
    ['As of December 31, 2025'],
    ['Date', 'Transaction Type', 'Num', 'Customer', 'Due Date', 'Open Balance'],
    ['12/02/2025', 'Invoice', '1001', 'Ann Lee', '01/01/2026', '1,000.00'],
    ['12/10/2025', 'Invoice', '', 'Kept Vendor', '01/09/2026', '250.00'],
  ];

  test('a refused trial balance leaves no added account and no rewritten entry; the same file then sets every balance', async () => {
    const accounts = await loadAccounts();
    const parsed = parseTrialBalance(TRIAL);
    const plan = planTrialBalance(parsed.lines, accounts);
    // A new company has no checking account and no Opening Balance Equity
    // yet; the equity line itself never gets an entry.
    expect(plan.filter((p) => p.accountId === null).map((p) => [p.name, p.kindId])).toEqual([
      ['Checking', 'checking'],
      ['Delivery Van', 'other_asset'],
      ['Van Loan', 'loan'],
      ['Opening Balance Equity', 'equity'],
    ]);
    const before = await snapshot();
    await closeBooksThrough('2025-12-31');
    const failure = await setOpeningBalances(plan, '2025-12-31', accounts).catch((e: unknown) => e);
    await closeBooksThrough(null);
    expect((failure as Error).message).toMatch(/^Nothing was changed: /);
    expect(await snapshot()).toEqual(before);

    const result = await setOpeningBalances(plan, '2025-12-31', accounts);
    expect(result.text).toBe('Set opening balances for 5 accounts as of 12/31/2025, adding 3. Import bank transactions from 01/01/2026 on.');
    const balances = await select<{ name: string; balance: number }>(
      `SELECT a.name, SUM(s.amount) AS balance FROM splits s JOIN accounts a ON a.id = s.account_id GROUP BY a.id ORDER BY a.name`,
    );
    expect(balances).toEqual(expect.arrayContaining([
      { name: 'Checking', balance: 500000 },
      { name: 'Delivery Van', balance: 1200000 },
      { name: 'Van Loan', balance: -900000 },
      { name: 'Opening Balance Equity', balance: -885000 },
    ]));

    // Again with other figures and one more account, refused: the entries
    // already set keep their amounts and the new account goes again.
    const changed = TRIAL.map((row) => (row[0] === 'Van Loan' ? ['Van Loan', '', '8,000.00'] : row[0] === 'Checking' ? ['Checking', '4,000.00', ''] : row));
    changed.splice(5, 0, ['Prepaid Rent', '1,000.00', '']);
    const set = await snapshot();
    await closeBooksThrough('2025-12-31');
    const again = await setOpeningBalances(planTrialBalance(parseTrialBalance(changed).lines, await loadAccounts()), '2025-12-31', await loadAccounts()).catch((e: unknown) => e);
    await closeBooksThrough(null);
    expect((again as Error).message).toMatch(/^Nothing was changed: /);
    expect(await snapshot()).toEqual(set);
  });

  test('a refused aging import takes back the customers it added and the role it gave; then it carries over, and a second run adds nothing', async () => {
    const accounts = await loadAccounts();
    const report = parseAgingDetail(AGING);
    const before = await snapshot();
    await closeBooksThrough('2025-12-31');
    const failure = await addOpenDocuments(report, 'receivable', accounts).catch((e: unknown) => e);
    await closeBooksThrough(null);
    expect((failure as Error).message).toMatch(/^Nothing was changed: /);
    expect(await snapshot()).toEqual(before);

    const receivableBefore = await select(`SELECT SUM(s.amount) AS total FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.subtype = 'receivable'`);
    expect(await addOpenDocuments(report, 'receivable', accounts)).toBe('Added 2 invoices for 2 customers; Accounts Receivable still totals the same.');
    expect(await select(`SELECT SUM(s.amount) AS total FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.subtype = 'receivable'`)).toEqual(receivableBefore);
    expect(await select("SELECT name, is_customer, is_vendor FROM payees WHERE name IN ('Ann Lee', 'Kept Vendor') ORDER BY name")).toEqual([
      { name: 'Ann Lee', is_customer: 1, is_vendor: 0 },
      { name: 'Kept Vendor', is_customer: 1, is_vendor: 0 },
    ]);
    expect(await select("SELECT reference, memo FROM transactions WHERE kind = 'invoice' ORDER BY date")).toEqual([
      { reference: '1001', memo: 'Carried over: Invoice 1001' },
      { reference: 'OPEN-2025-12-10-1', memo: 'Carried over: Invoice' },
    ]);
    expect(await addOpenDocuments(report, 'receivable', accounts)).toBe('Added 0 invoices (2 already here) for 2 customers.');
  });

  const JOURNAL = [
    ['Date', 'Transaction Type', 'Num', 'Name', 'Memo/Description', 'Account', 'Debit', 'Credit', 'Class', 'Project'],
    ['01/05/2026', 'Invoice', '2001', 'Cleo Ray', '', 'Accounts Receivable (A/R)', '321.75', '', '', ''],
    ['01/05/2026', 'Invoice', '2001', 'Cleo Ray', 'Design work', 'Sales', '', '300.00', 'West', 'Cleo Ray:Kitchen'],
    ['01/05/2026', 'Invoice', '2001', 'Cleo Ray', 'Tax', 'Sales Tax Payable', '', '21.75', '', ''],
    ['01/07/2026', 'Bill', 'B-9', 'Paper Depot', '', 'Accounts Payable (A/P)', '', '80.00', '', ''],
    ['01/07/2026', 'Bill', 'B-9', 'Paper Depot', 'Paper', 'Office Supplies', '80.00', '', 'East', ''],
  ];

  test('a refused journal catch-up takes back its payees, tax rate, tracking options and project; then it links the deposit already in the books', async () => {
    const checking = (await select<{ id: number }>("SELECT id FROM accounts WHERE name = 'Checking'"))[0].id;
    // The starter chart's Sales Tax Payable takes the invoice's tax line.
    const withTax = await loadAccounts();
    const parsed = parseJournalReport(JOURNAL);
    const plan = planJournal(parsed.txns, withTax, '2026-01-01');
    expect([plan.planned.length, plan.unknownAccounts]).toEqual([2, []]);
    const tables = async () => ({
      ...(await snapshot()),
      taxRates: await select('SELECT id, name FROM tax_rates ORDER BY id'),
      tracking: await select('SELECT id, name FROM tracking_options ORDER BY id'),
      categories: await select('SELECT id, name FROM tracking_categories ORDER BY id'),
      projects: await select('SELECT id, name FROM projects ORDER BY id'),
    });
    const before = await tables();
    await closeBooksThrough('2026-01-31');
    const failure = await bringInJournal(plan.planned, withTax, parsed.trackNames).catch((e: unknown) => e);
    await closeBooksThrough(null);
    expect((failure as Error).message).toMatch(/^Nothing was changed: /);
    expect(await tables()).toEqual(before);

    // The bank import recorded Cleo Ray's payment as a deposit before the
    // invoice came over.
    const cleo = await newRowId('payees');
    await ok('save_together', { writes: [{ sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Cleo Ray', 1)", params: [cleo] }] });
    const deposit = (await ok('save_transaction', { id: null, txn: {
      kind: 'deposit', date: '2026-02-01', payeeId: cleo,
      splits: [{ accountId: checking, amount: 32175 }, { accountId: STARTER.sales, amount: -32175 }],
    } })) as number;
    expect(await bringInJournal(plan.planned, withTax, parsed.trackNames)).toBe(
      'Brought in 2 transactions; 1 payment already in your books now pays its invoice or bill.',
    );
    expect(await select('SELECT kind FROM transactions WHERE id = $1', [deposit])).toEqual([{ kind: 'payment' }]);
    expect(await select("SELECT a.amount, t.reference FROM payment_applications a JOIN transactions t ON t.id = a.invoice_id WHERE a.payment_id = $1", [deposit])).toEqual([
      { amount: 32175, reference: '2001' },
    ]);
    expect(await select('SELECT name, rate_ppm FROM tax_rates')).toEqual([{ name: 'Sales tax 7.25%', rate_ppm: 72500 }]);
    expect(await select('SELECT o.name, c.name AS category FROM tracking_options o JOIN tracking_categories c ON c.id = o.category_id ORDER BY o.name')).toEqual([
      { name: 'East', category: 'Class' },
      { name: 'West', category: 'Class' },
    ]);
    expect(await select('SELECT name FROM projects')).toEqual([{ name: 'Kitchen' }]);
    expect(await bringInJournal(plan.planned, withTax, parsed.trackNames)).toBe('Brought in 0 transactions (2 already here).');
  });

  // Names as real books write them: commas, accents, apostrophes, "&" and
  // company endings. The customer list came first; the reports spell the
  // names their own way.
  test('open invoices and the journal catch-up find every payee by one key, and add each new one once', async () => {
    const ids = await Promise.all([newRowId('payees'), newRowId('payees'), newRowId('payees')]);
    await ok('save_together', { writes: [
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Dupont, Marie', 1)", params: [ids[0]] },
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Café Noël & Fils', 1)", params: [ids[1]] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Müller Werkzeug GmbH', 1)", params: [ids[2]] },
    ] });
    const payeesBefore = await count('payees');
    const report = parseAgingDetail([
      ['A/R Aging Detail'],
      ['Date', 'Transaction Type', 'Num', 'Customer', 'Due Date', 'Open Balance'],
      ['11/02/2025', 'Invoice', '3001', 'Dupont, Marie', '12/02/2025', '410.00'],
      ['11/09/2025', 'Invoice', '3002', 'DUPONT MARIE', '12/09/2025', '90.00'],
      ['11/12/2025', 'Invoice', '3003', 'Cafe Noel and Fils', '12/12/2025', '1,200.00'],
      ['11/15/2025', 'Invoice', '3004', "O'Brien Ltd.", '12/15/2025', '75.50'],
      ['11/16/2025', 'Invoice', '3005', "O'BRIEN LTD", '12/16/2025', '24.50'],
      ['11/20/2025', 'Invoice', '3006', 'Smith & Sons, Inc.', '12/20/2025', '300.00'],
    ]);
    // Receivable's opening entry went to the earlier report's invoices.
    expect(await addOpenDocuments(report, 'receivable', await loadAccounts())).toBe('Added 6 invoices for 4 customers.');
    // O'Brien and Smith & Sons are new, once each.
    expect(await count('payees')).toBe(payeesBefore + 2);
    expect(await select(
      "SELECT t.reference, p.name FROM transactions t JOIN payees p ON p.id = t.payee_id WHERE t.reference BETWEEN '3001' AND '3006' ORDER BY t.reference",
    )).toEqual([
      { reference: '3001', name: 'Dupont, Marie' },
      { reference: '3002', name: 'Dupont, Marie' },
      { reference: '3003', name: 'Café Noël & Fils' },
      { reference: '3004', name: "O'Brien Ltd." },
      { reference: '3005', name: "O'Brien Ltd." },
      { reference: '3006', name: 'Smith & Sons, Inc.' },
    ]);

    const journal = parseJournalReport([
      ['Date', 'Transaction Type', 'Num', 'Name', 'Memo/Description', 'Account', 'Debit', 'Credit'],
      ['01/12/2026', 'Invoice', '3010', 'dupont marie', '', 'Accounts Receivable (A/R)', '55.00', ''],
      ['01/12/2026', 'Invoice', '3010', 'dupont marie', 'Repairs', 'Sales', '', '55.00'],
      ['01/13/2026', 'Bill', 'M-1', 'Muller Werkzeug GmbH', '', 'Accounts Payable (A/P)', '', '64.00'],
      ['01/13/2026', 'Bill', 'M-1', 'Muller Werkzeug GmbH', 'Tools', 'Office Supplies', '64.00', ''],
      // A vendor no list brought: added once, and found again for its bill.
      ['01/14/2026', 'Bill', 'E-2', "Papeterie L'Étoile, S.A.", '', 'Accounts Payable (A/P)', '', '20.00'],
      ['01/14/2026', 'Bill', 'E-2', "Papeterie L'Étoile, S.A.", 'Paper', 'Office Supplies', '20.00', ''],
    ]);
    const accounts = await loadAccounts();
    const plan = planJournal(journal.txns, accounts, '2026-01-01');
    expect(await bringInJournal(plan.planned, accounts, journal.trackNames)).toBe('Brought in 3 transactions.');
    expect(await count('payees')).toBe(payeesBefore + 3);
    expect(await select(
      "SELECT t.kind, p.name, p.is_customer, p.is_vendor FROM transactions t JOIN payees p ON p.id = t.payee_id WHERE t.reference IN ('3010', 'M-1', 'E-2') ORDER BY t.reference",
    )).toEqual([
      { kind: 'invoice', name: 'Dupont, Marie', is_customer: 1, is_vendor: 0 },
      { kind: 'bill', name: "Papeterie L'Étoile, S.A.", is_customer: 0, is_vendor: 1 },
      { kind: 'bill', name: 'Müller Werkzeug GmbH', is_customer: 0, is_vendor: 1 },
    ]);
  });

  test('a trial balance imported again after the year was split into months replaces the months with its own figures', async () => {
    const start = '2025-07-01';
    const asOf = '2025-06-30';
    const first = parseTrialBalance([
      ['Trial Balance'],
      ['As of June 30, 2025'],
      ['Account', 'Debit', 'Credit'],
      ['Split Checking', '2,000.00', ''],
      ['Split Consulting', '', '1,500.00'],
      ['Split Rent', '300.00', ''],
      ['Split Postage', '50.00', ''],
    ]);
    let accounts = await loadAccounts();
    const equityBefore = (await select<{ total: number | null }>(
      "SELECT SUM(s.amount) AS total FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.name = 'Opening Balance Equity'",
    ))[0].total ?? 0;
    // A company whose earlier year so far is there already (the first test's
    // entries are dated December 31, 2025): this one starts earlier.
    await setOpeningBalances(planTrialBalance(first.lines, accounts), asOf, accounts, null);
    accounts = await loadAccounts();
    const id = (name: string) => accounts.find((a) => a.name === name)!.id;
    const equity = id('Opening Balance Equity');
    // The months, as the month-by-month import writes them.
    const before = await openingEntriesBefore(start);
    const months = monthlyOpeningEntries(
      [{ key: '2025-05', end: '2025-05-31', column: 1 }, { key: '2025-06', end: '2025-06-30', column: 2 }],
      [
        { name: 'Split Consulting', accountId: id('Split Consulting'), amounts: [100000, 50000] },
        { name: 'Split Rent', accountId: id('Split Rent'), amounts: [15000, 15000] },
        { name: 'Split Postage', accountId: id('Split Postage'), amounts: [2000, 3000] },
      ],
      accounts,
      equity,
    );
    await replaceTransactions(before.ids, months);

    // The corrected file: Consulting was wrong, Postage is now nothing.
    const corrected = parseTrialBalance([
      ['Trial Balance'],
      ['As of June 30, 2025'],
      ['Account', 'Debit', 'Credit'],
      ['Split Checking', '2,000.00', ''],
      ['Split Consulting', '', '1,650.00'],
      ['Split Rent', '300.00', ''],
      ['Split Postage', '0.00', '0.00'],
      ['Opening Balance Equity', '', '650.00'],
    ]);
    const result = await setOpeningBalances(planTrialBalance(corrected.lines, accounts, corrected.zeroNames), asOf, accounts, start);
    expect(result.yearSoFarReplaced).toBe(true);
    expect(result.text).toBe('Set opening balances for 3 accounts as of 06/30/2025. Import bank transactions from 07/01/2025 on.');
    expect(await select(
      `SELECT a.name, COALESCE(SUM(s.amount), 0) AS balance FROM accounts a LEFT JOIN splits s ON s.account_id = a.id
        WHERE a.name LIKE 'Split %' GROUP BY a.id ORDER BY a.name`,
    )).toEqual([
      { name: 'Split Checking', balance: 200000 },
      { name: 'Split Consulting', balance: -165000 },
      { name: 'Split Postage', balance: 0 },
      { name: 'Split Rent', balance: 30000 },
    ]);
    // The months are gone; every account has one entry again, and the
    // equity account still balances them.
    expect(await select("SELECT COUNT(*) AS n FROM transactions WHERE memo LIKE 'Opening balance: % results'")).toEqual([{ n: 0 }]);
    expect((await select<{ total: number }>(
      "SELECT SUM(s.amount) AS total FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.name = 'Opening Balance Equity'",
    ))[0].total - equityBefore).toBe(-65000);
  });
});
