import { describe, expect, it } from 'vitest';
import { SAVED_ID } from '../db';
import { fakeSelects } from '../testing/fakeSelects';
import { bankCheckHover, bankCheckState, waitingSubset, type BankCheck } from './balanceCheck';
import { balanceComparison, importFile, importMessage, openingBalanceIssue, previewOf } from './importFile';
import { linkedText } from './lineStore';
import {
  bankLineKind, documentPayment, matchFooter, matchWithPaymentWrites, recordBankLine, splitFooter, splitTransaction, transactionFromLine, transferFromLine,
  type RecordLine,
} from './recording';
import type { BankingAccount, ImportedLine, OpenDocument } from './types';

const checking: BankingAccount = { id: 100, name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1 };
const card: BankingAccount = { id: 102, name: 'Card', type: 'liability', subtype: 'credit_card', is_active: 1 };
const supplies: BankingAccount = { id: 17, name: 'Office Supplies', type: 'expense', subtype: null, is_active: 1 };
const receivable: BankingAccount = { id: 3, name: 'Accounts Receivable', type: 'asset', subtype: 'receivable', is_active: 1 };
const bankLine = (amount: number, over: Partial<RecordLine> = {}): RecordLine => ({
  id: 9, account_id: 100, date: '2025-06-02', amount, description: 'PAPER DEPOT 0042', memo: null, check_number: null, ...over,
});

describe('transactions made from a line', () => {
  it('an expense: the bank text as memo, the line account first, the line marked', () => {
    expect(transactionFromLine(bankLine(-8215), checking, supplies, 4, '', null)).toEqual({
      kind: 'expense', date: '2025-06-02', reference: null, bankLineId: 9, payeeId: 4, memo: 'PAPER DEPOT 0042',
      splits: [{ accountId: 100, amount: -8215 }, { accountId: 17, amount: 8215 }],
    });
  });

  it.each([
    [3000, card, 'card_credit'],
    [3000, checking, 'deposit'],
    [-3000, card, 'expense'],
  ])('a line of %i on %o is a %s', (amount, account, kind) => expect(bankLineKind({ amount }, account)).toBe(kind));

  it('a check number from the text and the chosen memo on the category line', () => {
    const txn = transactionFromLine(bankLine(-500, { description: 'CHECK #001204', memo: 'bank memo' }), checking, supplies, null, '  toner ', null);
    expect(txn.reference).toBe('1204');
    expect(txn.splits[1]).toEqual({ accountId: 17, amount: 500, memo: 'toner' });
  });

  it('a transfer goes from where the money left to where it arrived', () => {
    expect(transferFromLine(bankLine(50000), 101, null)).toMatchObject({
      kind: 'transfer', payeeId: null, memo: 'PAPER DEPOT 0042', splits: [{ accountId: 101, amount: -50000 }, { accountId: 100, amount: 50000 }],
    });
    expect(() => transferFromLine(bankLine(-5), 100, null)).toThrow('Choose two different accounts.');
  });

  it('a payment of open invoices when the payee owes what the line brings', () => {
    const paying = { documents: [{ invoiceId: 71, amount: 100000 }, { invoiceId: 72, amount: 25000 }], controlId: 3 };
    expect(transactionFromLine(bankLine(125000), checking, receivable, 1, null, paying)).toMatchObject({
      kind: 'payment', payeeId: 1, splits: [{ accountId: 100, amount: 125000 }, { accountId: 3, amount: -125000 }],
      applications: [{ invoiceId: 71, amount: 100000 }, { invoiceId: 72, amount: 25000 }],
    });
  });

  it('a split must assign the whole amount over readable lines', () => {
    const dialog = (lines: { categoryId: number | null; description: string; amountText: string }[]) => ({ lines, memo: '' });
    expect(splitTransaction(bankLine(-10000), checking, dialog([
      { categoryId: 17, description: 'paper', amountText: '60' }, { categoryId: 18, description: '', amountText: '40.00' }, { categoryId: null, description: '', amountText: '' },
    ]), null).splits).toEqual([{ accountId: 100, amount: -10000 }, { accountId: 17, amount: 6000, memo: 'paper' }, { accountId: 18, amount: 4000 }]);
    expect(() => splitTransaction(bankLine(-10000), checking, dialog([{ categoryId: null, description: '', amountText: '100' }]), null)).toThrow('Fix the highlighted lines.');
    expect(() => splitTransaction(bankLine(-10000), checking, dialog([{ categoryId: 17, description: '', amountText: '90' }]), null)).toThrow(
      'The lines add up to 90.00; they need to total 100.00.',
    );
    expect(splitFooter([{ categoryId: 17, description: '', amountText: '90' }], 10000)).toBe('10.00 left to assign');
    expect(splitFooter([{ categoryId: 17, description: '', amountText: '110' }], 10000)).toBe('10.00 too much');
  });
});

describe('one write for each line recorded and each file imported', () => {
  it('adds a payee named for the first time and the files chosen on the line in the save of its transaction', async () => {
    const back = fakeSelects([[/FROM payees WHERE name/, []]], { new_row_id: () => 55, save_transactions: () => [70] });
    await recordBankLine(bankLine(-8215), { payeeName: 'Paper Depot Inc', categoryId: 17 }, { accounts: [checking, supplies], payees: [] }, ['/home/pat/receipt.pdf']);
    expect(back.callsOf('save_transactions')).toEqual([
      {
        saves: [
          {
            id: null,
            txn: expect.objectContaining({ kind: 'expense', payeeId: 55, bankLineId: 9 }),
            also: [],
            appliesToSaved: [],
            attachments: [{ path: '/home/pat/receipt.pdf', emailWith: false }],
          },
        ],
        before: [{ sql: 'INSERT INTO payees (name, id) VALUES ($1, $2)', params: ['Paper Depot Inc', 55] }],
        delete: [],
      },
    ]);
    expect([...back.callsOf('add_attachment'), ...back.callsOf('plugin:sql|execute')]).toEqual([]);
  });

  it("stores a file's lines with the balance the bank states in them", async () => {
    const back = fakeSelects([[/FROM bank_lines/, []]], { import_bank_lines: () => ({ added: 1, skipped: 0 }) });
    const line: ImportedLine = { date: '2025-02-04', amount: -4550, description: 'OFFICE DEPOT', externalId: 'ofx:1' };
    const preview = { lines: [line], result: { lines: [line], problems: [], bankBalance: { date: '2025-02-28', amount: -4550 } } };
    // The check of the books after the import is left out here: it reads on.
    await importFile(100, preview, 'amex.qfx', { liability: true, findOpeningEntry: async () => null }).catch(() => null);
    expect(back.callsOf('import_bank_lines')).toEqual([
      { accountId: 100, fileName: 'amex.qfx', lines: [{ ...line, checkNumber: null }], balance: { date: '2025-02-28', amount: -4550, source: 'file' } },
    ]);
    expect(back.callsOf('plugin:sql|execute')).toEqual([]);
  });
});

describe('Find a match', () => {
  const invoice = (id: number, payee: number, open: number, control: number | null = 3): OpenDocument => ({
    id, payee_id: payee, payee: `P${payee}`, number: String(id), date: '2025-05-01', open, control_id: control,
  });

  it('pays documents of one payee on their control account', () => {
    expect(() => documentPayment(bankLine(300), [invoice(1, 1, 100), invoice(2, 2, 200)])).toThrow('Choose invoices for one customer at a time.');
    expect(() => documentPayment(bankLine(-300), [invoice(1, 1, 300, null)])).toThrow("That bill isn't in an A/P account.");
    expect(documentPayment(bankLine(-300), [invoice(1, 1, 300, 5)])).toMatchObject({
      kind: 'bill_payment', bankLineId: 9, splits: [{ accountId: 100, amount: -300 }, { accountId: 5, amount: 300 }], applications: [{ invoiceId: 1, amount: 300 }],
    });
  });

  it('matches the line to the ticked transactions and the payment in the same write', () => {
    expect(matchWithPaymentWrites(9, [30, 31])).toEqual([
      { sql: "UPDATE bank_lines SET status = 'matched', transaction_id = $1 WHERE id = $2 AND status = 'added' AND transaction_id = $3", params: [30, 9, SAVED_ID] },
      { sql: 'INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES ($1, $2)', params: [9, 30] },
      { sql: 'INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES ($1, $2)', params: [9, 31] },
      { sql: 'INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES ($1, $2)', params: [9, SAVED_ID] },
    ]);
  });

  it('adds the chosen items up against the line', () => {
    const transaction = { splitId: 1, transactionId: 30, date: '2025-06-01', amount: -5000, label: 'Expense', kind: 'expense' };
    expect(matchFooter({ documents: [invoice(1, 1, 10000)], transactions: [transaction] }, 20000)).toEqual({
      chosen: '2 chosen · 150.00 of 200.00', balance: '50.00 short', addsUp: false,
    });
    expect(matchFooter({ documents: [], transactions: [transaction] }, 5000).balance).toBe('Adds up');
  });
});

describe('importing a file', () => {
  const lines = (dates: string[]): ImportedLine[] => dates.map((date, i) => ({ date, amount: -100 * (i + 1), description: 'X', externalId: `csv:${i}` }));

  it('leaves out lines before the start date unless included', () => {
    const parsed = { lines: lines(['2024-12-30', '2024-12-31', '2025-01-02', '2025-01-03']), problems: ['Row 7: unreadable amount.'], bankBalance: null, balanceBefore: { date: '2024-12-30', amount: 5 } };
    const out = previewOf(parsed, '2025-01-01', false, 'csv');
    expect(out.heading).toBe('Preview: 2 transactions, 2 before your start date (01/01/2025) left out, 1 unreadable');
    expect(out.lines).toHaveLength(2);
    expect(out.result.balanceBefore).toBeNull();
    expect(previewOf(parsed, '2025-01-01', true, 'csv').heading).toBe('Preview: 4 transactions, 2 from before your start date (01/01/2025) included, 1 unreadable');
    expect(previewOf({ ...parsed, lines: lines(['2024-01-01']), problems: [] }, '2025-01-01', false, 'csv').note).toBe(
      "Everything in this file is from before your start date (01/01/2025), so it's already part of your opening balances. Nothing to import: export this account again from 01/01/2025 on.",
    );
    expect(previewOf({ ...parsed, lines: lines(['2025-02-01']), problems: [] }, null, false, 'csv').heading).toBe('Preview: 1 transaction');
  });

  // Only a CSV has a choice of how its amounts are read.
  it.each([
    ['csv', "Money out shows in parentheses. If it's backwards, change how amounts are read above."],
    ['ofx', 'Money out shows in parentheses.'],
    ['pdf', 'Money out shows in parentheses.'],
  ] as const)('the preview of a %s file says: %s', (kind, note) => {
    expect(previewOf({ lines: lines(['2025-02-01']), problems: [], bankBalance: null }, null, false, kind).note).toBe(note);
  });

  it.each([
    [5, 0, 'Imported 5 new lines.'],
    [1, 0, 'Imported 1 new line.'],
    [0, 12, 'Imported 0 new lines; skipped 12 already imported.'],
  ])('%i added, %i skipped: %s', (added, skipped, text) => expect(importMessage(added, skipped)).toBe(text));

  it('finds a file overlapping the opening balance, or leaving a gap after it', () => {
    const opening = { txnId: 1, date: '2025-01-01', amount: 100000 };
    expect(openingBalanceIssue(opening, lines(['2025-01-01', '2025-01-05']), null, false)).toEqual({
      kind: 'overlap',
      move: { date: '2024-12-31', amount: 100100 },
      text: 'This file goes back to 01/01/2025, before your opening balance on 01/01/2025, so those transactions would be counted twice. Move the opening balance to 12/31/2024 (1,001.00) and your balance on 01/01/2025 stays as you entered it.',
    });
    expect(openingBalanceIssue(opening, lines(['2025-01-08']), null, false)).toBeNull();
    expect(openingBalanceIssue(opening, lines(['2025-01-21']), { date: '2025-01-21', amount: 90000 }, false)?.text).toBe(
      "Your opening balance is on 01/01/2025, but this file starts 01/21/2025. Anything in between is missing, so Wendrosil's balance won't match the bank's. Import an earlier file, or move the opening balance to 01/20/2025 using the bank's balance from this file (900.00).",
    );
    expect(openingBalanceIssue(opening, lines(['2025-01-21']), null, true)).toBeNull();
    // The bank's balance before the file agrees with the books on that day:
    // what happened in between was entered by hand, nothing is missing.
    expect(openingBalanceIssue(opening, lines(['2025-01-21']), { date: '2025-01-21', amount: 90000 }, false, 90000)).toBeNull();
    expect(openingBalanceIssue(opening, lines(['2025-01-21']), { date: '2025-01-21', amount: 90000 }, false, 100000)?.kind).toBe('gap');
  });

  it('compares the books with the bank, a card as owed', () => {
    expect(balanceComparison(150000, { date: '2025-01-31', amount: 150000 }, false)).toBe('✓ Matches your bank: 1,500.00 on 01/31/2025, once the imported lines are added.');
    expect(balanceComparison(-40000, { date: '2025-01-31', amount: -50000 }, true)).toMatch(/^Your bank says 500.00 on 01\/31\/2025; Wendrosil will show 400.00 once the imported lines are added, off by 100.00\./);
  });
});

describe('bank balance check', () => {
  const check = (books: number, bank: number, amounts: number[], reconciled = true): BankCheck => ({
    bank, asOf: '2025-01-31', books, reconciled, outstanding: amounts.map((amount, i) => ({ date: '2025-01-2' + i, label: `Check ${i}`, amount })),
  });

  it.each([
    [check(100000, 100000, []), 'ok', 0, 'Matches the bank. Click for details.'],
    [check(100000, 125000, [-25000, -10000]), 'ok', 0, 'Matches the bank. Click for details.'],
    [check(100000, 125000, [-10000]), 'off', -15000, 'Books are 150.00 lower than the bank. Click for details.'],
    [check(100000, 90000, [], false), 'unknown', 10000, 'The bank said 900.00 on 01/31/2025. Your books (1,000.00) can differ: they include entries the bank may not have processed yet. Reconcile this account once and Wendrosil will start checking it against the bank.'],
  ])('%#: %s', (c, state, off, hover) => {
    const result = bankCheckState(c);
    expect([result.state, result.off, bankCheckHover(c, result)]).toEqual([state, off, hover]);
  });

  it('weighs only all or none of more than 16 items, and prefers fewer items on a tie', () => {
    const many = Array.from({ length: 17 }, (_, i) => ({ date: '2025-01-01', label: String(i), amount: -100 }));
    expect(waitingSubset(many, -1700)).toHaveLength(17);
    expect(waitingSubset(many, -500)).toHaveLength(0);
    const items = [{ date: 'a', label: 'a', amount: -100 }, { date: 'b', label: 'b', amount: -60 }, { date: 'c', label: 'c', amount: -40 }];
    expect(waitingSubset(items, -100).map((i) => i.label)).toEqual(['a']);
  });
});

describe('what a line became', () => {
  const row = { match_count: 0, transaction_id: 5, transaction_kind: 'expense', transaction_payee: 'Paper Depot', transaction_date: '2025-06-03', date: '2025-06-02' };
  it.each([
    [row, 'Expense · Paper Depot · dated 06/03/2025'],
    [{ ...row, transaction_date: '2025-06-02', transaction_payee: null }, 'Expense'],
    [{ ...row, match_count: 3 }, '3 transactions'],
    [{ ...row, transaction_id: null, transaction_kind: null }, ''],
  ])('%#: %s', (line, text) => expect(linkedText(line as unknown as Parameters<typeof linkedText>[0])).toBe(text));
});
