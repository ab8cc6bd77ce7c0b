import { describe, expect, test } from 'vitest';
import { agingPreviewLine, agingResultText, DocumentKeys, parseAgingDetail, planOpenDocuments } from './aging';
import { contactSummaryText } from './contactList';
import { productSummaryText } from '../inventory/ImportProductsDialog';
import { catchUpResultText, journalGroup, journalTransaction, pairDocumentsWithPayments, parseJournalReport, planJournal, taxRatePpm, type OpenDocument, type PlannedJournalTxn, type UnappliedPayment } from './journalCatchUp';
import { accountNameParts, kindOfAccount, parseTrialBalance, planTrialBalance, setBalancesText, type PlanAccount } from './openingBalances';
import { PayeeNames } from './payeeNames';
import { reportDate } from './reportRows';
import { AccountCodes, ratePercentText } from './runAdditions';

const account = (id: number, name: string, type: string, extra: Partial<PlanAccount> = {}): PlanAccount => ({
  id, name, type, subtype: null, is_active: 1, account_last4: null, cost_of_sales: 0, detail: null, ...extra,
});

const CHART: PlanAccount[] = [
  account(1, 'Checking', 'asset', { subtype: 'bank', detail: 'checking', account_last4: '4821' }),
  account(3, 'Accounts Receivable', 'asset', { subtype: 'receivable' }),
  account(5, 'Accounts Payable', 'liability', { subtype: 'payable' }),
  account(7, 'Sales Tax Payable', 'liability'),
  account(9, 'Opening Balance Equity', 'equity'),
  account(11, 'Sales', 'income'),
  account(17, 'Office Supplies', 'expense'),
  account(19, 'Materials', 'expense', { cost_of_sales: 1 }),
  account(21, 'Visa', 'liability', { subtype: 'credit_card', detail: 'credit_card' }),
];

describe('report dates', () => {
  test.each([
    ['As of December 31, 2025', '2025-12-31'],
    ['As of Dec. 1 2025', '2025-12-01'],
    ['Trial Balance 31 March 2024', '2024-03-31'],
    ['As of 3/5/2025', '2025-03-05'],
    ['Sept 9, 2025 and 1/2/2020', '2025-09-09'],
    // Put together as written, not checked against the calendar.
    ['February 30, 2025', '2025-02-30'],
    ['Grand 5 2025', null],
    ['Nothing here', null],
  ])('%s → %s', (text, expected) => {
    expect(reportDate(text)).toBe(expected);
  });
});

describe('trial balance', () => {
  const report = (header: string[], ...rows: string[][]) => [['Acme Co'], ['Trial Balance'], ['As of December 31, 2025'], header, ...rows];

  test('reads the lines, skips totals and blanks, counts zeros, and takes the title date', () => {
    const parsed = parseTrialBalance(
      report(
        ['', 'Debit (USD)', 'Credit (USD)'],
        ['Checking', '1,200.00', ''],
        ['Accounts Payable', '', '300.00'],
        ['Office Supplies', '0.00', '0.00'],
        ['Owner note', '', ''],
        ['Opening Balance Equity', '', '$900.00'],
        ['TOTAL', '1,200.00', '1,200.00'],
      ),
    );
    expect(parsed).toEqual({
      asOf: '2025-12-31',
      lines: [
        { name: 'Checking', amount: 120000 },
        { name: 'Accounts Payable', amount: -30000 },
        { name: 'Opening Balance Equity', amount: -90000 },
      ],
      debits: 120000,
      credits: 120000,
      zero: 1,
      zeroNames: ['Office Supplies'],
      missingColumns: false,
    });
  });

  test('Dr and Cr headers are not read as debit and credit columns', () => {
    expect(parseTrialBalance(report(['Account', 'Dr', 'Cr'], ['Checking', '1', ''])).missingColumns).toBe(true);
  });

  test('a name column is found by its header; without one the first column names the line', () => {
    const parsed = parseTrialBalance([['Code', 'Account Name', 'Debit', 'Credit'], ['1000', 'Checking', '5', '']]);
    expect(parsed.lines).toEqual([{ name: 'Checking', amount: 500 }]);
  });

  test('planning matches names, sums two lines of one account, and guesses the kinds of new ones', () => {
    const plan = planTrialBalance(
      [
        { name: 'Checking', amount: 1000 },
        { name: 'Checking (4821)', amount: 500 },
        { name: 'A/R', amount: 700 },
        { name: 'Expenses:6100 · office supplies', amount: 50 },
        { name: 'Postage', amount: 20 },
        { name: 'Materials', amount: 30 },
        { name: 'Freight in', amount: 10 },
        { name: 'Savings account', amount: 10 },
        { name: 'Other Receivable', amount: 40 },
      ],
      CHART,
    );
    expect(plan.map((p) => [p.name, p.amount, p.accountId, p.kindId])).toEqual([
      ['Checking', 1500, 1, 'checking'],
      ['A/R', 700, 3, 'receivable'],
      ['Expenses:6100 · office supplies', 50, 17, 'expense'],
      // Unmatched right after a plain expense account: an expense.
      ['Postage', 20, null, 'expense'],
      ['Materials', 30, 19, 'cogs'],
      ['Freight in', 10, null, 'cogs'],
      ['Savings account', 10, null, 'savings'],
      // The books already have a receivable account.
      ['Other Receivable', 40, null, 'other_asset'],
    ]);
  });

  test('sub-accounts sharing a last part each get their own line; lines that meet on one account say so', () => {
    const chart = [...CHART, account(30, 'Utilities: Gas', 'expense'), account(31, 'Vehicle Expenses: Gas', 'expense')];
    const plan = planTrialBalance(
      [
        { name: 'Checking', amount: 1000 },
        { name: 'Checking (4821)', amount: 500 },
        { name: 'Utilities:Gas', amount: 357977 },
        { name: 'Vehicle Expenses:Gas', amount: 235049 },
        { name: 'Gas', amount: 100 },
      ],
      chart,
    );
    expect(plan.map((p) => [p.name, p.amount, p.accountId, p.combined ?? null])).toEqual([
      ['Checking', 1500, 1, ['Checking (4821)']],
      ['Utilities:Gas', 357977, 30, null],
      ['Vehicle Expenses:Gas', 235049, 31, null],
      // Names two accounts: a new one, shown to the user with its kind.
      ['Gas', 100, null, null],
    ]);
  });

  test('without an account list, kinds come from names, sections and the place in the report, and new names never repeat', () => {
    const chart = [...CHART, account(40, 'Retained Earnings', 'equity')];
    const plan = planTrialBalance(
      [
        { name: 'Retained Earnings', amount: -500 },
        { name: 'Product Sales', amount: -9000 },
        { name: 'Design Services', amount: -4000 },
        { name: 'Cost of Goods Sold', amount: 2000 },
        { name: 'Rent Expense', amount: 1200 },
        { name: 'Utilities:Gas', amount: 300 },
        { name: 'Vehicle Expenses:Gas', amount: 200 },
        { name: 'Bank Service Charges', amount: 30 },
        { name: 'Interest Income', amount: -12 },
        { name: "Owner's Draw", amount: 800 },
        { name: 'Prepaid Insurance', amount: 600 },
        { name: 'Consulting', amount: -700, section: 'other_income' },
        { name: 'Line of Credit', amount: -1000, section: 'other_liability' },
      ],
      chart,
    );
    expect(plan.slice(1).map((p) => [p.newName, p.kindId])).toEqual([
      ['Product Sales', 'income'],
      ['Design Services', 'income'],
      ['Cost of Goods Sold', 'cogs'],
      ['Rent Expense', 'expense'],
      ['Utilities: Gas', 'expense'],
      ['Vehicle Expenses: Gas', 'expense'],
      ['Bank Service Charges', 'expense'],
      ['Interest Income', 'other_income'],
      ["Owner's Draw", 'equity'],
      ['Prepaid Insurance', 'other_asset'],
      ['Consulting', 'other_income'],
      ['Line of Credit', 'line_of_credit'],
    ]);
  });

  test("a new account doesn't take the name of one in the books", () => {
    const [gas] = planTrialBalance([{ name: 'Vehicle:Office Supplies', amount: 5 }], [account(17, 'Office Supplies', 'expense'), account(18, 'Office Supplies', 'asset')]);
    expect([gas.accountId, gas.newName]).toEqual([null, 'Vehicle: Office Supplies']);
  });

  test('a zero line clears the opening balance of an account of the books; one naming nothing is left out', () => {
    const plan = planTrialBalance([{ name: 'Checking', amount: 1000 }], CHART, ['Office Supplies', 'Nowhere']);
    expect(plan.map((p) => [p.accountId, p.amount])).toEqual([
      [1, 1000],
      [17, 0],
    ]);
  });

  test('one column of signed balances, with Dr and Cr, and section headings', () => {
    const parsed = parseTrialBalance([
      ['Trial Balance as at 31 December 2025'],
      ['Account', 'Balance'],
      ['Assets'],
      ['Checking', '1,250.00'],
      ['Equipment', '400.00 Dr'],
      ['Liabilities'],
      ['Visa', '(300.00)'],
      ['Loan', '250.00 Cr'],
      ['Revenue'],
      ['Consulting', 'Cr 1,300.00'],
      ['Expenses'],
      ['Office', '200'],
      ['Total', '0.00'],
    ]);
    expect(parsed.asOf).toBe('2025-12-31');
    expect(parsed.lines).toEqual([
      { name: 'Checking', amount: 125000, section: 'other_asset' },
      { name: 'Equipment', amount: 40000, section: 'other_asset' },
      { name: 'Visa', amount: -30000, section: 'other_liability' },
      { name: 'Loan', amount: -25000, section: 'other_liability' },
      { name: 'Consulting', amount: -130000, section: 'income' },
      { name: 'Office', amount: 20000, section: 'expense' },
    ]);
    expect([parsed.debits, parsed.credits]).toEqual([185000, 185000]);
    const kinds = planTrialBalance(parsed.lines, []).map((p) => p.kindId);
    expect(kinds).toEqual(['checking', 'other_asset', 'credit_card', 'loan', 'income', 'expense']);
  });

  test('an unmatched first line with a credit is income, with a debit an expense', () => {
    expect(planTrialBalance([{ name: 'Consulting', amount: -100 }], CHART)[0].kindId).toBe('income');
    expect(planTrialBalance([{ name: 'Widgets', amount: 100 }], CHART)[0].kindId).toBe('expense');
  });

  test.each([
    ['asset', 0, 'other_asset'],
    ['liability', 0, 'other_liability'],
    ['equity', 0, 'equity'],
    ['income', 0, 'income'],
    ['expense', 1, 'cogs'],
    ['expense', 0, 'expense'],
  ])('kind of a matched %s account (cost of sales %s) is %s', (type, cos, kind) => {
    expect(kindOfAccount(type, cos)).toBe(kind);
  });

  test.each([
    ['Expenses:Office', { name: 'Office', last4: null }],
    ['Business Checking (1234)', { name: 'Business Checking', last4: '1234' }],
    ['Bank: Savings ( 9876 ) ', { name: 'Savings', last4: '9876' }],
    ['Card (12345)', { name: 'Card (12345)', last4: null }],
  ])('account name parts of %s', (name, parts) => {
    expect(accountNameParts(name)).toEqual(parts);
  });

  test('the result names the count, the added accounts and the day after', () => {
    expect(setBalancesText(12, 3, '2025-12-31')).toBe(
      'Set opening balances for 12 accounts as of 12/31/2025, adding 3. Import bank transactions from 01/01/2026 on.',
    );
    expect(setBalancesText(2, 0, '2025-06-30')).toBe('Set opening balances for 2 accounts as of 06/30/2025. Import bank transactions from 07/01/2025 on.');
  });
});

describe('aging detail', () => {
  const AR = [
    ['Acme Co'],
    ['A/R Aging Detail'],
    ['As of December 31, 2025'],
    ['Date', 'Transaction Type', 'Num', 'Customer', 'Due Date', 'Open Balance'],
    ['Current'],
    ['12/01/2025', 'Invoice', '1001', 'Ann Lee', '12/31/2025', '250.00'],
    ['12/05/2025', 'Invoice', '', 'Bo Park', '01/04/2026', '100.00'],
    ['12/06/2025', 'Invoice', '1003', 'Cy Dunn', '', '100.00'],
    ['12/07/2025', 'Credit Memo', '1004', 'cy dunn', '', '-100.00'],
    ['12/08/2025', 'Payment', '', 'Ann Lee', '', '-50.00'],
    ['', '', '', 'Total for Current', '', '300.00'],
    ['12/09/2025', 'Invoice', '1005', 'Dee Fox', '', ''],
  ];

  test('reads items, side and date; names whose items cancel out are left out', () => {
    const parsed = parseAgingDetail(AR);
    expect(parsed.side).toBe('receivable');
    expect(parsed.asOf).toBe('2025-12-31');
    expect(parsed.cancelled).toBe(2);
    expect(parsed.total).toBe(30000);
    expect(parsed.items.map((i) => [i.date, i.dueDate, i.type, i.number, i.name, i.open])).toEqual([
      ['2025-12-01', '2025-12-31', 'Invoice', '1001', 'Ann Lee', 25000],
      ['2025-12-05', '2026-01-04', 'Invoice', '', 'Bo Park', 10000],
      ['2025-12-08', null, 'Payment', '', 'Ann Lee', -5000],
    ]);
  });

  test.each([
    [[['A/P Aging Detail'], ['Date', 'Num', 'Name', 'Amount Due']], 'payable'],
    [[['Report'], ['Date', 'Num', 'Vendor', 'Balance Due']], 'payable'],
    [[['Report'], ['Date', 'Supplier Name', 'Due']], 'payable'],
    [[['Receivables'], ['Date', 'Name', 'Due']], 'receivable'],
    [[['Report'], ['Date', 'Customer', 'Past due']], 'missing'],
    [[['Report'], ['Date', 'Contact', 'Open balance']], null],
  ])('side of %j is %s', (rows, side) => {
    const parsed = parseAgingDetail(rows);
    // "Past due" finds the header row but is none of the open-amount columns.
    expect(parsed.missingColumns).toBe(side === 'missing');
    if (side !== 'missing') expect(parsed.side).toBe(side);
  });

  test.each([
    [[['Date', 'Customer', 'Amount']]],
    [[['Invoice date', 'Customer', 'Open balance']]],
    [[['Date', 'Num', 'Open balance']]],
  ])('missing columns in %j', (rows) => {
    expect(parseAgingDetail(rows).missingColumns).toBe(true);
  });

  const parsed = parseAgingDetail(AR);
  const names = new PayeeNames([{ id: 40, name: 'Ann Lee' }, { id: 41, name: 'Bo Park' }]);
  const payees = (name: string) => names.match(name)?.id ?? null;

  test('planning makes invoices and credits, numbers the unnumbered and keeps the control total', () => {
    const plan = planOpenDocuments(parsed.items, 'receivable', payees, new DocumentKeys([]), 3, 9);
    expect(plan.skipped).toBe(0);
    expect(plan.sum).toBe(30000);
    expect(plan.creates.map((t) => [t.kind, t.reference, t.payeeId, t.dueDate, t.memo, t.splits])).toEqual([
      ['invoice', '1001', 40, '2025-12-31', 'Carried over: Invoice 1001', [{ accountId: 3, amount: 25000 }, { accountId: 9, amount: -25000 }]],
      ['invoice', 'OPEN-2025-12-05-1', 41, '2026-01-04', 'Carried over: Invoice', [{ accountId: 3, amount: 10000 }, { accountId: 9, amount: -10000 }]],
      ['credit_memo', null, 40, null, 'Carried over: Payment', [{ accountId: 3, amount: -5000 }, { accountId: 9, amount: 5000 }]],
    ]);
  });

  test('bills credit the payable account; a second import finds everything already here', () => {
    const items = [{ date: '2025-12-01', dueDate: null, type: 'Bill', number: '', name: 'Ann Lee', open: 4000 }];
    const first = planOpenDocuments(items, 'payable', payees, new DocumentKeys([]), 5, 9);
    expect(first.creates[0]).toMatchObject({ kind: 'bill', reference: null, splits: [{ accountId: 5, amount: -4000 }, { accountId: 9, amount: 4000 }] });
    expect(first.sum).toBe(-4000);
    const existing = new DocumentKeys([
      { kind: 'invoice', payee_id: 40, reference: '1001', date: '2025-12-01', total: 25000 },
      // Found by date and total: the generated number differs every run.
      { kind: 'invoice', payee_id: 41, reference: 'OPEN-2025-12-05-1', date: '2025-12-05', total: 10000 },
      { kind: 'credit_memo', payee_id: 40, reference: null, date: '2025-12-08', total: 5000 },
    ]);
    const again = planOpenDocuments(parsed.items, 'receivable', payees, existing, 3, 9);
    expect(again.creates).toEqual([]);
    expect([again.skipped, again.sum]).toEqual([3, 0]);
  });

  test('20,000 lines against 20,000 documents plan through keyed lookups', () => {
    const items = Array.from({ length: 20_000 }, (_, k) => ({ date: '2025-11-01', dueDate: null, type: 'Invoice', number: `N${k}`, name: `C${k % 500}`, open: 100 + k }));
    const many = new PayeeNames(Array.from({ length: 500 }, (_, k) => ({ id: 1000 + k, name: `C${k}` })));
    const existing = new DocumentKeys(items.slice(0, 10_000).map((i, k) => ({ kind: 'invoice', payee_id: 1000 + (k % 500), reference: i.number, date: i.date, total: i.open })));
    const plan = planOpenDocuments(items, 'receivable', (name) => many.match(name)?.id ?? null, existing, 3, 9);
    expect([plan.creates.length, plan.skipped]).toEqual([10_000, 10_000]);
  });

  test.each([
    ['receivable', 3, 0, 2, false, 'Added 3 invoices for 2 customers.'],
    ['receivable', 0, 4, 1, false, 'Added 0 invoices (4 already here) for 1 customer.'],
    ['payable', 2, 1, 3, true, 'Added 2 bills (1 already here) for 3 vendors; Accounts Payable still totals the same.'],
  ] as const)('result text for %s', (side, added, skipped, names, adjusted, text) => {
    expect(agingResultText(side, added, skipped, names, adjusted)).toBe(text);
  });
});

describe('journal catch-up', () => {
  const HEADER = ['Date', 'Transaction Type', 'Num', 'Name', 'Memo/Description', 'Account', 'Debit', 'Credit', 'Class', 'Tracking 2'];
  const rows = [
    ['Journal'],
    ['January 1 - March 31, 2026'],
    HEADER,
    ['01/05/2026', 'Invoice', '2001', 'Ann Lee', '', 'Accounts Receivable', '107.25', '', '', ''],
    ['01/05/2026', 'Invoice', '2001', '', 'Design work', 'Sales', '', '100.00', 'West', 'North'],
    ['01/05/2026', 'Invoice', '2001', '', 'Tax', 'Sales Tax Payable', '', '7.25', '', ''],
    ['', '', '', '', '', '', '107.25', '107.25', '', ''],
    ['01/05/2026', 'Invoice', '2001', 'Ann Lee', '', 'Accounts Receivable', '5.00', '', '', ''],
    ['01/05/2026', 'Invoice', '2001', 'Ann Lee', '', 'Sales', '', '5.00', '', ''],
    ['01/09/2026', 'Journal Entry', '', '', 'Depreciation', 'Office Supplies', '40.00', '', '', ''],
    ['01/09/2026', 'Journal Entry', '', '', '', 'Opening Balance Equity', '', '40.00', '', ''],
    ['01/10/2026', 'Expense', '', 'Paper Co', '', 'Checking', '', '12.00', '', ''],
    ['01/10/2026', 'Expense', '', 'Paper Co', '', 'Office Supplies', '12.00', '', '', ''],
    ['12/20/2025', 'Bill', 'B7', 'Paper Co', '', 'Accounts Payable', '', '30.00', '', ''],
    ['12/20/2025', 'Bill', 'B7', 'Paper Co', '', 'Office Supplies', '30.00', '', '', ''],
    ['01/12/2026', 'Bill', 'B8', 'Paper Co', '', 'Accounts Payable', '', '30.00', '', ''],
    ['01/12/2026', 'Bill', 'B8', 'Paper Co', '', 'Postage', '30.00', '', '', ''],
    ['01/13/2026', 'Payroll Check', '', 'Jo', '', 'Wages', '10.00', '', '', ''],
  ];

  test('a row without a date ends the transaction; the next dated row starts another even with the same number', () => {
    const parsed = parseJournalReport(rows);
    expect(parsed.missingColumns).toBe(false);
    expect(parsed.trackNames).toEqual({ track1: 'Class', track2: null });
    expect(parsed.txns.map((t) => [t.date, t.type, t.number, t.name, t.lines.length])).toEqual([
      ['2026-01-05', 'Invoice', '2001', 'Ann Lee', 3],
      ['2026-01-05', 'Invoice', '2001', 'Ann Lee', 2],
      ['2026-01-09', 'Journal Entry', '', '', 2],
      ['2026-01-10', 'Expense', '', 'Paper Co', 2],
      ['2025-12-20', 'Bill', 'B7', 'Paper Co', 2],
      ['2026-01-12', 'Bill', 'B8', 'Paper Co', 2],
    ]);
    expect(parsed.txns[0].lines[1]).toEqual({ account: 'Sales', description: 'Design work', amount: -10000, track1: 'West', track2: 'North' });
  });

  test.each([
    [[['Date', 'Account', 'Amount']]],
    [[['Account', 'Debit', 'Credit']]],
    [[['Date', 'Account', 'Debit']]],
  ])('missing columns in %j', (r) => {
    expect(parseJournalReport(r).missingColumns).toBe(true);
  });

  test.each([
    ['Invoice', 'invoices'],
    ['Credit Memo', 'invoices'],
    ['Vendor Credit', 'bills'],
    ['Bill', 'bills'],
    ['Payroll Check', 'payroll'],
    ['Tax Payment', 'payroll'],
    ['Liability Adjustment', 'payroll'],
    ['Journal Entry', 'entries'],
    ['Bill Payment (Check)', 'entries'],
  ])('%s belongs to %s', (type, group) => {
    expect(journalGroup(type)).toBe(group);
  });

  test('planning leaves out bank transactions and those before the start, and names unknown accounts', () => {
    const plan = planJournal(parseJournalReport(rows).txns, CHART, '2026-01-01');
    expect([plan.planned.length, plan.viaBank, plan.beforeStart]).toEqual([4, 1, 1]);
    expect(plan.unknownAccounts).toEqual(['Postage']);
    expect(plan.planned.map((t) => t.group)).toEqual(['invoices', 'invoices', 'entries', 'bills']);
  });

  test.each([
    [725, 10000, 72500],
    [0, 0, 0],
    [1, 3, 333300],
    [-725, -10000, 72500],
  ])('tax %i on %i is %i parts per million', (tax, base, ppm) => {
    expect(taxRatePpm(tax, base)).toBe(ppm);
  });

  test.each([[72500, '7.25'], [80000, '8'], [62500, '6.25'], [100000, '10']])('rate %i reads %s percent', (ppm, text) => {
    expect(ratePercentText(ppm)).toBe(text);
  });

  const byId = new Map(CHART.map((a) => [a.id, a]));
  const planned = planJournal(parseJournalReport(rows).txns, CHART, '2026-01-01').planned;

  test('an invoice with a sales-tax line becomes taxable items and a tax split at 72,500 ppm', () => {
    const asked: [number, number][] = [];
    const txn = journalTransaction(planned[0], byId, (a, r) => (asked.push([a, r]), 77), (line) => (line.track1 ? { track1Id: 5 } : {}));
    expect(asked).toEqual([[7, 72500]]);
    expect(txn).toEqual({
      kind: 'invoice',
      date: '2026-01-05',
      reference: '2001',
      splits: [
        { accountId: 3, amount: 10725 },
        { accountId: 11, amount: -10000, memo: 'Design work', track1Id: 5, quantity: 1, unitPrice: 10000, taxable: true },
        { accountId: 7, amount: -725, taxRateId: 77 },
      ],
    });
  });

  test('a journal entry without a name takes its first description as memo; a bill keeps its lines', () => {
    const none = () => null;
    expect(journalTransaction(planned[2], byId, none, () => ({}))).toMatchObject({ kind: 'journal', memo: 'Depreciation', reference: null });
    const bill = { ...planned[3], accountIds: [5, 17] };
    expect(journalTransaction(bill, byId, none, () => ({}))).toMatchObject({
      kind: 'bill',
      reference: 'B8',
      splits: [{ accountId: 5, amount: -3000 }, { accountId: 17, amount: 3000, memo: null }],
    });
    const typed: PlannedJournalTxn = { ...planned[2], type: 'Adjustment', name: 'Jo' };
    expect(journalTransaction(typed, byId, none, () => ({})).memo).toBe('Adjustment: Jo');
  });

  test('payments pair with documents of the same payee and amount within 90 days', () => {
    const doc = (id: number, date: string, open: number, kind: 'invoice' | 'bill' = 'invoice'): OpenDocument => ({ id, kind, payee_id: 40, date, open, control_account_id: 3 });
    const pay = (id: number, date: string, amount: number, kind: 'deposit' | 'expense' = 'deposit'): UnappliedPayment => ({ id, kind, payee_id: 40, date, amount });
    const pairs = pairDocumentsWithPayments(
      [doc(1, '2026-01-01', 500), doc(2, '2026-01-01', 700), doc(3, '2026-02-01', 500), doc(4, '2026-01-01', 900, 'bill')],
      [pay(10, '2026-04-01', 500), pay(11, '2026-04-02', 700), pay(12, '2026-03-01', 500), pay(13, '2025-12-31', 900, 'expense'), pay(14, '2026-01-02', 900)],
    );
    // 90 days after Jan 1 is Apr 1 (paired); Apr 2 is 91 days (not); the
    // expense is dated before its bill; the deposit can't pay a bill.
    expect(pairs.map((p) => [p.document.id, p.payment.id])).toEqual([[1, 12], [3, 10]]);
  });
});

describe('at scale and the codes of new accounts', () => {
  test('a journal of 20,000 rows reads into 10,000 transactions and plans against the chart by keyed lookups', () => {
    const rows: string[][] = [['Date', 'Transaction Type', 'Num', 'Name', 'Account', 'Debit', 'Credit']];
    for (let k = 0; k < 10_000; k++) {
      rows.push(['02/03/2026', 'Journal Entry', `JE-${k}`, '', 'Office Supplies', '1.00', '']);
      rows.push(['02/03/2026', 'Journal Entry', `JE-${k}`, '', 'Opening Balance Equity', '', '1.00']);
    }
    const parsed = parseJournalReport(rows);
    expect(parsed.txns).toHaveLength(10_000);
    const plan = planJournal(parsed.txns, CHART, '2026-01-01');
    expect([plan.planned.length, plan.unknownAccounts]).toEqual([10_000, []]);
  });

  test('new accounts take the next free code of their type, ten at a time', () => {
    const codes = new AccountCodes([
      { id: 1, code: '1000', name: 'Checking', type: 'asset' },
      { id: 2, code: '1010', name: 'Savings', type: 'asset' },
      { id: 3, code: '6005', name: 'Rent', type: 'expense' },
      { id: 4, code: '6010', name: 'Taken', type: 'liability' },
    ]);
    expect([codes.next('asset'), codes.next('asset'), codes.next('expense'), codes.next('equity'), codes.next('equity')]).toEqual([
      '1020', '1030', '6020', '3000', '3010',
    ]);
    expect([codes.claim('equity', '3800'), codes.claim('equity', '3800')]).toEqual([true, false]);
  });
});

describe('counts agree with their nouns', () => {
  const oneItem = { side: 'payable' as const, asOf: null, total: 4000, cancelled: 0, missingColumns: false, items: [{ date: '2025-12-01', dueDate: null, type: 'Bill', number: '7', name: 'Lee', open: 4000 }] };
  test.each([
    [agingResultText('payable', 1, 0, 1, false), 'Added 1 bill for 1 vendor.'],
    [agingResultText('receivable', 1, 1, 2, false), 'Added 1 invoice (1 already here) for 2 customers.'],
    [agingPreviewLine(oneItem, 'payable'), '1 open bill · 1 vendor · 40.00'],
    [setBalancesText(1, 1, '2025-12-31'), 'Set opening balances for 1 account as of 12/31/2025, adding 1. Import bank transactions from 01/01/2026 on.'],
    [contactSummaryText(2, { merging: 0, fresh: 2, filled: 0, differing: 0 }, 1), '2 in the file: 2 new. 1 row skipped (no name, or repeated).'],
    [productSummaryText(3, 3, 0), '3 in the file: 3 new.'],
    [productSummaryText(2, 1, 1), '2 in the file: 1 new, 1 you already have (its missing details get filled in).'],
    [catchUpResultText(1, 0, 1), 'Brought in 1 transaction; 1 payment already in your books now pays its invoice or bill.'],
    [catchUpResultText(3, 0, 2), 'Brought in 3 transactions; 2 payments already in your books now pay their invoices or bills.'],
  ])('%s', (text, expected) => {
    expect(text).toBe(expected);
  });
});
