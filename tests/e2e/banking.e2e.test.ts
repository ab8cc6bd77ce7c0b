import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  bankMatchesFor, booksBalanceWithWaiting, fileLines, finishMatch, importFile, lastCategoryByPayee, LAST_IMPORT_SQL, lastFileLineDate, lastUndoableImport,
  loadBankChecks, loadBankLines, loadReviewData, pastAddedLines, reviewLines, previewOf, readChosenFile, recordBankBalance, recordBankLine,
  transactionsOfBankLines, unmatchedAccountTransactions, autoAddByRules, type BankingAccount, type ImportedLine,
} from '../../src/banking';
import { openDocuments } from '../../src/banking/ledgerLink';
import { findOpeningEntry, openingBalanceEquityId } from '../../src/ledger';
import { bridgeCalls, startApp, type RunningApp } from './harness';
import { pageCodeTalksTo } from './pageOnApp';

// Banking through the bridge on a fresh company: importing and undoing
// statement lines, matching and unmatching them, reconciling; then the
// page's banking reads and recording run against the same company file.
describe('banking', () => {
  let app: RunningApp;
  let db: string;
  const ids: Record<string, number> = {};
  // Starter chart accounts.
  const receivable = 3;
  const sales = 11;
  const officeSupplies = 17;

  const { ok, refused } = bridgeCalls(() => app);
  const select = async <T = Record<string, unknown>>(query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as T[];
  const save = async (txn: Record<string, unknown>) => (await ok('save_transaction', { id: null, txn })) as number;
  const deposit = (amount: number, date: string, extra: Record<string, unknown> = {}) =>
    save({ kind: 'deposit', date, splits: [{ accountId: ids.checking, amount }, { accountId: sales, amount: -amount }], ...extra });
  const line = (k: number, amount: number, date = '2025-03-03', description = `LINE ${k}`): ImportedLine => ({
    date, amount, description, externalId: `ofx:${date}-${k}`,
  });
  const importLines = (lines: ImportedLine[], accountId = ids.checking, fileName = 'March.ofx') =>
    ok('import_bank_lines', { accountId, lines, fileName }) as Promise<{ added: number; skipped: number }>;
  const lineIds = async (externalIds: string[]) =>
    (await select<{ id: number }>('SELECT id FROM bank_lines WHERE external_id IN (SELECT value FROM json_each($1)) ORDER BY date, id', [JSON.stringify(externalIds)])).map((r) => r.id);

  beforeAll(async () => {
    app = await startApp();
    db = ((await app.call('current_company')).body as { url: string }).url;
    for (const name of ['checking', 'card', 'savings', 'ann', 'paper']) ids[name] = (await ok('new_row_id', { table: name.match(/ann|paper/) ? 'payees' : 'accounts' })) as number;
    await ok('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1001', 'Checking', 'asset', 'bank')", params: [ids.checking] },
        { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2101', 'Visa', 'liability', 'credit_card')", params: [ids.card] },
        { sql: "INSERT INTO accounts (id, code, name, type, subtype, account_last4) VALUES ($1, '1011', 'Reserve', 'asset', 'bank', '4821')", params: [ids.savings] },
        { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)", params: [ids.ann] },
        { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Paper Depot', 1)", params: [ids.paper] },
      ],
    });
    pageCodeTalksTo(app);
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('91 lines are imported; the same file again skips them all and leaves no import row', async () => {
    const lines = Array.from({ length: 91 }, (_, k) => line(k + 1, -(k + 1) * 100, '2025-02-10'));
    expect(await importLines(lines)).toEqual({ added: 91, skipped: 0 });
    expect(await importLines(lines)).toEqual({ added: 0, skipped: 91 });
    expect(await select("SELECT file_name, line_count FROM bank_imports")).toEqual([{ file_name: 'March.ofx', line_count: 91 }]);
    expect(await refused('import_bank_lines', { accountId: ids.checking, fileName: 'x', lines: [line(1, 5, '2025-02-31')] })).toBe(
      'Line 1 has an impossible date (2025-02-31), so nothing was imported.',
    );
    // Cleared away for what follows.
    expect(await ok('delete_bank_lines', { ids: await lineIds(lines.map((l) => l.externalId)) })).toBe(91);
  });

  test('undo after two of five lines were added removes the other three and keeps the import', async () => {
    const lines = Array.from({ length: 5 }, (_, k) => line(k + 1, -(k + 1) * 1000, '2025-03-05'));
    await importLines(lines, ids.checking, 'Five.csv');
    const [first, second] = await lineIds(lines.map((l) => l.externalId));
    const importId = (await select<{ id: number }>("SELECT id FROM bank_imports WHERE file_name = 'Five.csv'"))[0].id;
    expect(await lastUndoableImport(ids.checking)).toMatchObject({ id: importId, waiting: 5, worked: 0, downloaded: 0 });
    for (const [lineId, amount] of [[first, 1000], [second, 2000]])
      await save({ kind: 'expense', date: '2025-03-05', bankLineId: lineId, splits: [{ accountId: ids.checking, amount: -amount }, { accountId: officeSupplies, amount }] });
    expect(await lastUndoableImport(ids.checking)).toBeNull();
    expect(await ok('undo_bank_import', { importId })).toEqual({ removed: 3, kept: 2 });
    expect(await select('SELECT line_count FROM bank_imports WHERE id = $1', [importId])).toEqual([{ line_count: 5 }]);
    expect((await loadBankLines(ids.checking, ['added'])).map((l) => l.linked)).toEqual(['Expense', 'Expense']);
  });

  test('lines matched to two transactions, matched again, unmatched, and sent back by deleting a transaction', async () => {
    await importLines([line(7, 30000, '2025-04-02', 'DEPOSIT 7'), line(8, 20000, '2025-04-02', 'DEPOSIT 8')]);
    const [seven, eight] = await lineIds(['ofx:2025-04-02-7', 'ofx:2025-04-02-8']);
    const thirty = await deposit(40000, '2025-04-01');
    const thirtyOne = await deposit(10000, '2025-04-01');
    expect(await ok('match_bank_lines', { lineIds: [seven, eight], transactionIds: [thirty, thirtyOne] })).toBeNull();
    const state = () => select('SELECT id, status, transaction_id FROM bank_lines WHERE id IN ($1, $2) ORDER BY id', [seven, eight]);
    const matchRows = () => select<{ n: number }>('SELECT COUNT(*) AS n FROM bank_line_matches WHERE bank_line_id IN ($1, $2)', [seven, eight]);
    expect(await state()).toEqual([{ id: seven, status: 'matched', transaction_id: thirty }, { id: eight, status: 'matched', transaction_id: thirty }]);
    expect(await matchRows()).toEqual([{ n: 4 }]);
    expect(await transactionsOfBankLines([seven])).toEqual(expect.arrayContaining([thirty, thirtyOne]));
    expect((await loadBankLines(ids.checking, ['matched']))[0].linked).toBe('2 transactions');
    expect(await refused('match_bank_lines', { lineIds: [seven], transactionIds: [thirtyOne] })).toBe('That line was already handled.');
    // The "In the bank" panel of each deposit: both lines once, tied to the
    // deposit itself; given a first transaction they don't tie to, the
    // deposit after it is what ties them (a payment, for the panel).
    const tied = async (transactionIds: number[]) =>
      (await bankMatchesFor(transactionIds)).map((l) => [l.id, l.status, l.transaction_id, l.account]);
    expect(await tied([thirtyOne])).toEqual([[seven, 'matched', thirtyOne, 'Checking'], [eight, 'matched', thirtyOne, 'Checking']]);
    expect(await tied([thirty, thirtyOne])).toEqual([[seven, 'matched', thirty, 'Checking'], [eight, 'matched', thirty, 'Checking']]);
    expect(await tied([999_999, thirtyOne])).toEqual([[seven, 'matched', thirtyOne, 'Checking'], [eight, 'matched', thirtyOne, 'Checking']]);
    expect(await bankMatchesFor([])).toEqual([]);

    expect(await ok('unmatch_bank_line', { lineId: seven })).toBeNull();
    expect(await state()).toEqual([{ id: seven, status: 'new', transaction_id: null }, { id: eight, status: 'new', transaction_id: null }]);
    expect(await matchRows()).toEqual([{ n: 0 }]);

    await ok('match_bank_lines', { lineIds: [seven, eight], transactionIds: [thirty, thirtyOne] });
    expect(await ok('delete_transaction', { id: thirty })).toBeNull();
    expect(await state()).toEqual([{ id: seven, status: 'new', transaction_id: null }, { id: eight, status: 'new', transaction_id: null }]);
    expect(await matchRows()).toEqual([{ n: 0 }]);
  });

  test('reconciling: a first statement, refusals, a second one and undoing both', async () => {
    const account = ids.card;
    const charge = async (amount: number, date: string) => {
      const id = await save({ kind: 'expense', date, splits: [{ accountId: account, amount: -amount }, { accountId: officeSupplies, amount }] });
      return (await select<{ id: number }>('SELECT id FROM splits WHERE transaction_id = $1 AND account_id = $2', [id, account]))[0].id;
    };
    const [a, b, late] = [await charge(10000, '2025-03-10'), await charge(2500, '2025-03-20'), await charge(1205, '2025-04-01')];
    const finish = (statementDate: string, statementBalance: number, splitIds: number[]) => ({ accountId: account, statementDate, statementBalance, splitIds });
    expect(await refused('finish_reconciliation', finish('2025-03-31', -13705, [a, b, late]))).toBe('A checked line is dated 2025-04-01, after the statement date.');
    const first = await ok('finish_reconciliation', finish('2025-03-31', -12500, [a, b, b]));
    expect(await select('SELECT COUNT(*) AS n FROM splits WHERE reconciliation_id = $1', [first])).toEqual([{ n: 2 }]);
    expect(await refused('finish_reconciliation', finish('2025-04-30', -12500, [late]))).toBe(
      "The cleared lines don't add up to the statement balance yet (off by 12.05).",
    );
    expect(await refused('finish_reconciliation', finish('2025-03-30', -12500, []))).toBe('This account is already reconciled through 2025-03-31.');
    expect(await refused('finish_reconciliation', finish('2025-04-31', -13705, [late]))).toBe('Choose a date.');
    await ok('finish_reconciliation', finish('2025-04-30', -13705, [late]));
    expect(await ok('undo_reconciliation', { accountId: account })).toBeNull();
    expect(await ok('undo_reconciliation', { accountId: account })).toBeNull();
    expect(await refused('undo_reconciliation', { accountId: account })).toBe('This account has no reconciliations to undo.');
    expect(await select('SELECT COUNT(*) AS n FROM splits WHERE account_id = $1 AND reconciliation_id IS NOT NULL', [account])).toEqual([{ n: 0 }]);
  });

  test('the page reads: waiting candidates within a window, last imports, downloaded lines and the bank check', async () => {
    const candidates = await unmatchedAccountTransactions(ids.checking);
    const windowed = await unmatchedAccountTransactions(ids.checking, { from: '2025-03-25', to: '2025-04-10' });
    expect(windowed.map((c) => c.transactionId)).toEqual(candidates.filter((c) => c.date >= '2025-03-25' && c.date <= '2025-04-10').map((c) => c.transactionId));
    expect(windowed).toEqual([expect.objectContaining({ amount: 10000, kind: 'deposit', label: 'Deposit' })]);

    // A download's lines are never offered for undo, and don't count as file lines.
    await importLines([{ ...line(1, -900, '2025-05-20'), externalId: 'stripe:ch_1' }], ids.checking, 'Stripe download');
    const [last] = await select<{ downloaded: number }>(LAST_IMPORT_SQL, [ids.checking]);
    expect(last.downloaded).toBe(1);
    expect(await lastUndoableImport(ids.checking)).toBeNull();
    expect(await lastFileLineDate(ids.checking)).toBe('2025-04-02');

    await recordBankBalance(ids.checking, { date: '2025-04-30', amount: 123 }, 'file');
    await recordBankBalance(ids.checking, { date: '2025-04-29', amount: 456 }, 'file');
    const books = await booksBalanceWithWaiting(ids.checking, '2025-04-30');
    expect((await loadBankChecks()).get(ids.checking)).toEqual({ bank: 123, asOf: '2025-04-30', books, reconciled: false, outstanding: [] });
  });

  // The balance check after an import: a line of a charge entered by hand
  // counts once, and a file whose starting balance the books agree with has
  // nothing missing before it, however long after the opening balance.
  test('the balance check counts a line already in the books once, and a starting balance the books agree with raises nothing', async () => {
    for (const name of ['amex', 'operating']) ids[name] = (await ok('new_row_id', { table: 'accounts' })) as number;
    await ok('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2102', 'Amex', 'liability', 'credit_card')", params: [ids.amex] },
        { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1002', 'Operating', 'asset', 'bank')", params: [ids.operating] },
      ],
    });
    const noOpening = { liability: true, findOpeningEntry: async () => null };

    await save({ kind: 'expense', date: '2025-02-03', splits: [{ accountId: ids.amex, amount: -4550 }, { accountId: officeSupplies, amount: 4550 }] });
    const charge: ImportedLine = { date: '2025-02-04', amount: -4550, description: 'OFFICE DEPOT 0042', externalId: 'ofx:amex-1' };
    const statement = { lines: [charge], result: { lines: [charge], problems: [], bankBalance: { date: '2025-02-28', amount: -4550 } } };
    expect((await importFile(ids.amex, statement, 'amex.qfx', noOpening)).comparison).toBe(
      '✓ Matches your bank: 45.50 on 02/28/2025, once the imported lines are added.',
    );
    expect((await loadBankChecks()).get(ids.amex)?.books).toBe(-4550);
    // Once matched, the line stands for the charge and still counts once.
    const [lineId] = await lineIds(['ofx:amex-1']);
    const [{ id: chargeId }] = await select<{ id: number }>('SELECT transaction_id AS id FROM splits WHERE account_id = $1', [ids.amex]);
    await ok('match_bank_lines', { lineIds: [lineId], transactionIds: [chargeId] });
    expect(await booksBalanceWithWaiting(ids.amex, '2025-02-28')).toBe(-4550);

    const equity = await openingBalanceEquityId();
    await save({ kind: 'journal', date: '2025-01-01', splits: [{ accountId: ids.operating, amount: 100000 }, { accountId: equity, amount: -100000 }] });
    await save({ kind: 'expense', date: '2025-01-10', splits: [{ accountId: ids.operating, amount: -10000 }, { accountId: officeSupplies, amount: 10000 }] });
    const text = ['Date,Description,Amount,Balance', '01/21/2025,COFFEE HOUSE,-50.00,850.00', '01/25/2025,CLIENT DEPOSIT,200.00,1050.00'].join('\n');
    const file = readChosenFile('january.csv', text, '2025-01-31');
    const outcome = await importFile(ids.operating, previewOf(fileLines(file), null, false, file.kind), 'january.csv', {
      liability: false,
      findOpeningEntry,
    });
    expect([outcome.issue, outcome.comparison]).toEqual([null, '✓ Matches your bank: 1,050.00 on 01/25/2025, once the imported lines are added.']);
  });

  test('recording lines: an expense with a new payee, a payment of two invoices, and a match with a payment in one write', async () => {
    const accounts = await select<BankingAccount>('SELECT * FROM accounts');
    const payees = await select<{ id: number; name: string }>('SELECT id, name FROM payees');
    await importLines([
      line(20, -8215, '2025-06-02', 'PAPER DEPOT 0042'),
      line(21, 125000, '2025-06-03', 'ACME DEPOSIT'),
      line(22, 15000, '2025-06-04', 'ANN LEE'),
    ]);
    const [expenseLine, depositLine, mixedLine] = await loadBankLines(ids.checking, ['new']).then((rows) =>
      ['ofx:2025-06-02-20', 'ofx:2025-06-03-21', 'ofx:2025-06-04-22'].map((id) => rows.find((r) => r.external_id === id)!),
    );

    const expense = await recordBankLine(expenseLine, { payeeName: 'Paper Depot Inc', categoryId: officeSupplies, memo: '' }, { accounts, payees });
    expect(await select('SELECT t.kind, t.memo, p.name FROM transactions t JOIN payees p ON p.id = t.payee_id WHERE t.id = $1', [expense])).toEqual([
      { kind: 'expense', memo: 'PAPER DEPOT 0042', name: 'Paper Depot Inc' },
    ]);
    expect(await refused('save_transaction', { id: null, txn: { kind: 'expense', date: '2025-06-02', bankLineId: expenseLine.id, splits: [{ accountId: ids.checking, amount: -1 }, { accountId: officeSupplies, amount: 1 }] } })).toBe(
      'That bank line was already added, matched, or excluded.',
    );

    const invoice = (reference: string, amount: number) =>
      save({ kind: 'invoice', date: '2025-05-01', reference, payeeId: ids.ann, splits: [{ accountId: receivable, amount }, { accountId: sales, amount: -amount }] });
    const [i1, i2] = [await invoice('1001', 100000), await invoice('1002', 25000)];
    expect((await openDocuments('invoices', ids.ann)).map((d) => [d.id, d.open, d.control_id])).toEqual([[i1, 100000, receivable], [i2, 25000, receivable]]);
    const payment = await recordBankLine(depositLine, { payeeName: 'ann lee', categoryId: receivable }, { accounts, payees });
    expect(await select('SELECT invoice_id, amount FROM payment_applications WHERE payment_id = $1 ORDER BY invoice_id', [payment])).toEqual([
      { invoice_id: i1, amount: 100000 },
      { invoice_id: i2, amount: 25000 },
    ]);

    // A deposit of one more invoice and a transaction already in the books.
    const i3 = await invoice('1003', 5000);
    const other = await deposit(10000, '2025-06-01');
    const candidate = (await unmatchedAccountTransactions(ids.checking)).find((c) => c.transactionId === other)!;
    const [document] = await openDocuments('invoices', ids.ann);
    expect(document.id).toBe(i3);
    expect(await finishMatch([mixedLine], { documents: [document], transactions: [candidate] })).toBe('Matched ANN LEE to 2 items.');
    const [saved] = await select<{ id: number }>("SELECT id FROM transactions WHERE kind = 'payment' ORDER BY id DESC LIMIT 1");
    expect(await select('SELECT status, transaction_id FROM bank_lines WHERE id = $1', [mixedLine.id])).toEqual([{ status: 'matched', transaction_id: other }]);
    expect(await select('SELECT transaction_id FROM bank_line_matches WHERE bank_line_id = $1 ORDER BY transaction_id', [mixedLine.id])).toEqual(
      [{ transaction_id: other }, { transaction_id: saved.id }].sort((x, y) => x.transaction_id - y.transaction_id),
    );
    // The line is no longer waiting, so the same again saves nothing at all.
    const before = await select('SELECT COUNT(*) AS n FROM transactions');
    await expect(finishMatch([mixedLine], { documents: [document], transactions: [candidate] })).rejects.toBe(
      'That bank line was already added, matched, or excluded.',
    );
    expect(await select('SELECT COUNT(*) AS n FROM transactions')).toEqual(before);

    // The suggestions learn from what was added.
    expect((await pastAddedLines()).find((l) => l.description === 'PAPER DEPOT 0042')).toMatchObject({ category_id: officeSupplies, account_id: ids.checking });
    const paperDepot = (await select<{ id: number }>("SELECT id FROM payees WHERE name = 'Paper Depot Inc'"))[0].id;
    expect((await lastCategoryByPayee()).out.get(paperDepot)).toBe(officeSupplies);
  });

  test('a CSV import with banners and a total row, then the rules add what they cover', async () => {
    const text = [
      'First Bank of Somewhere', 'Account 1234', 'Date,Description,Amount,Balance',
      '07/01/2025,COFFEE HOUSE,-4.50,995.50', '07/02/2025,CITY WATER DEPT 555-0100,-60.00,935.50', '07/03/2025,PAYROLL ACME,500.00,1435.50',
      '07/04/2025,BOOKSHOP,-20.00,1415.50', '07/05/2025,GAS STATION,-35.00,1380.50', 'Total,,380.50,',
    ].join('\n');
    const file = readChosenFile('july.csv', text, '2025-07-31');
    const preview = previewOf(fileLines(file), null, false, file.kind);
    expect(preview.heading).toBe('Preview: 5 transactions');
    const context = { liability: false, findOpeningEntry: async () => null };
    const outcome = await importFile(ids.savings, preview, 'july.csv', context);
    expect(outcome.message).toBe('Imported 5 new lines.');
    // The account had no opening balance: the books show only the file's lines.
    expect(outcome.comparison).toBe(
      "Your bank says 1,380.50 on 07/05/2025; Wendrosil will show 380.50 once the imported lines are added, off by 1,000.00. That's usually a transaction missing from the file, one entered twice, or an opening balance that's off. Reconciling will find it.",
    );
    expect((await importFile(ids.savings, preview, 'july.csv', context)).message).toBe('Imported 0 new lines; skipped 5 already imported.');

    const ruleId = (await ok('new_row_id', { table: 'bank_rules' })) as number;
    await ok('save_together', {
      writes: [{ sql: "INSERT INTO bank_rules (id, name, match_text, category_id, auto_add, position) VALUES ($1, 'Water', 'city water', $2, 1, 1)", params: [ruleId, officeSupplies] }],
    });
    const accounts = await select<BankingAccount>('SELECT * FROM accounts');
    const payees = await select<{ id: number; name: string }>('SELECT id, name FROM payees');
    expect(await autoAddByRules(ids.savings, { accounts, payees })).toBe(1);
    expect((await loadBankLines(ids.savings, ['added'])).map((l) => l.description)).toEqual(['CITY WATER DEPT 555-0100']);

    // The rest wait for review, each with a suggestion.
    const review = reviewLines(await loadReviewData(ids.savings));
    expect(review.map((r) => [r.line.description, r.candidate, r.suggestion !== null])).toEqual([
      ['GAS STATION', null, true], ['BOOKSHOP', null, true], ['PAYROLL ACME', null, true], ['COFFEE HOUSE', null, true],
    ]);
  });
});
