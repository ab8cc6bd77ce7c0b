import { describe, expect, it } from 'vitest';
import type { AccountRow } from '../ledger';
import type { LoadedBankLine } from './lineStore';
import { accountDetail, firstOfNextMonth, importBanner, savedStripOrder, searchLines, stripAccounts, undoImportText, undoneImportMessage } from './pageData';

const account = (id: number, name: string, extra: Partial<AccountRow> = {}): AccountRow => ({
  id, code: null, name, type: 'asset', subtype: 'bank', parent_id: null, description: null, is_active: 1, institution: null,
  account_last4: null, credit_limit: null, cost_of_sales: 0, detail: null, opened_on: null, cash_flow: null, ...extra,
});

const line = (id: number, amount: number, description: string, extra: Partial<LoadedBankLine> = {}) =>
  ({
    id, account_id: 1, external_id: `csv:${id}`, date: '2025-03-05', amount, description, memo: null, check_number: null, status: 'added',
    transaction_id: null, import_id: null, category_hint: null, payee_hint: null, handled_at: null, transaction_kind: null,
    transaction_payee: null, transaction_date: null, match_count: 0, linked: '', ...extra,
  }) as LoadedBankLine;

describe('the account strip', () => {
  const accounts = [
    account(1, 'Checking'),
    account(2, 'Savings'),
    account(3, 'Visa', { type: 'liability', subtype: 'credit_card' }),
    account(4, 'Old bank', { is_active: 0 }),
    account(5, 'Rent', { type: 'expense', subtype: null }),
  ];

  it('lists active bank and card accounts in the saved order, the rest after', () => {
    const strip = stripAccounts({ accounts, order: [3, 1], hidden: [], waiting: new Map() }, null, false);
    expect(strip.accounts.map((a) => a.id)).toEqual([3, 1, 2]);
    expect(strip.hiddenCount).toBe(0);
  });

  it.each([
    ['a hidden account without waiting lines is counted, not shown', new Map(), null, false, [1, 3], 1],
    ['a hidden account with waiting lines still shows', new Map([[2, 4]]), null, false, [1, 2, 3], 0],
    ['the account being shown stays even when hidden', new Map(), 2, false, [1, 2, 3], 0],
    ['asking to see hidden accounts shows them', new Map(), null, true, [1, 2, 3], 1],
  ])('%s', (_, waiting, shownId, showHidden, ids, hiddenCount) => {
    const strip = stripAccounts({ accounts, order: [], hidden: [2], waiting }, shownId, showHidden);
    expect(strip.accounts.map((a) => a.id)).toEqual(ids);
    expect(strip.hiddenCount).toBe(hiddenCount);
  });

  it('saves the dragged order followed by saved ids the strip no longer shows', () => {
    expect(savedStripOrder([3, 1, 2], [9, 1, 2, 3])).toEqual([3, 1, 2, 9]);
  });

  it('describes an account by its kind, its limit when shown, else its bank and last digits', () => {
    const visa = account(3, 'Visa', { institution: 'First Bank', account_last4: '4821', credit_limit: 500000 });
    const money = (cents: number) => (cents / 100).toFixed(2);
    expect(accountDetail(visa, 'Credit card', false, money)).toBe('Credit card · First Bank · ••4821');
    expect(accountDetail(visa, 'Credit card', true, money)).toBe('Credit card · Limit 5000.00');
    expect(accountDetail(account(1, 'Checking'), 'Checking', false, money)).toBe('');
  });
});

describe('searching handled lines', () => {
  const lines = [
    line(1, -4510, 'CITY WATER DEPT'),
    line(2, 12000, 'CLIENT DEPOSIT', { transaction_payee: 'Ann Lee' }),
    line(3, -10000, 'RENT MARCH'),
    line(4, -999, 'INVOICE 45.1 FEE'),
  ];
  const ids = (query: string) => searchLines(lines, query).map((l) => l.id);

  it.each([
    ['', [1, 2, 3, 4]],
    ['>$100', [2]],
    ['>=100', [2, 3]],
    ['<45.10', [4]],
    ['<=45.10', [1, 4]],
    ['$100', [3]],
    ['45.1', [1, 4]],
    ['ann client', [2]],
    ['lee water', []],
    ['03/05/2025', [1, 2, 3, 4]],
  ])('%s finds %j', (query, found) => expect(ids(query)).toEqual(found));
});

describe('messages', () => {
  it('words the undo of an import', () => {
    const last = { id: 1, file_name: 'march.csv', imported_at: '2025-03-08 10:00:00', line_count: 5, waiting: 3, worked: 0, downloaded: 0 };
    expect(undoImportText(last)).toBe(
      "This removes the 3 lines from march.csv that are still waiting for review. The 2 lines you've already added or excluded stay as they are. Nothing else in your books changes.",
    );
    expect(undoneImportMessage(3, 0)).toBe('Removed 3 imported lines.');
    expect(undoneImportMessage(3, 2)).toBe('Removed 3 imported lines. 2 lines already added or excluded stay.');
  });

  it('counts one line as one line', () => {
    const last = { id: 1, file_name: 'card.qfx', imported_at: '2026-03-31 09:00:00', line_count: 2, waiting: 1, worked: 0, downloaded: 0 };
    expect(importBanner({ ...last, line_count: 1 })).toBe('Last import: card.qfx · 03/31/2026 · 1 line');
    expect(importBanner(last)).toBe('Last import: card.qfx · 03/31/2026 · 2 lines');
    expect(undoImportText(last)).toBe(
      "This removes the 1 line from card.qfx that is still waiting for review. The 1 line you've already added or excluded stays as it is. Nothing else in your books changes.",
    );
    expect(undoneImportMessage(1, 1)).toBe('Removed 1 imported line. 1 line already added or excluded stays.');
  });

  it('starts a date change on the first of the month after the latest line', () => {
    expect(firstOfNextMonth(['2025-03-05', '2025-04-30', '2025-01-01'])).toBe('2025-05-01');
    expect(firstOfNextMonth(['2025-12-31'])).toBe('2026-01-01');
  });
});
