import { describe, expect, test } from 'vitest';
import type { LedgerLine, OpenDocument } from './queries';
import type { AccountTotal } from './reportData';
import { agingBucket, agingRows, generalLedgerSections } from './reportModel';
import { sortRows } from './frame/sort';

const doc = (id: number, extra: Partial<OpenDocument>): OpenDocument => ({
  id,
  kind: 'invoice',
  payee_id: 1,
  party: 'Ann',
  number: String(id),
  date: '2026-01-01',
  due_date: null,
  total: 100_00,
  paid: 0,
  ...extra,
});

describe('aging', () => {
  test.each([
    [-3, 'current'],
    [0, 'current'],
    [1, 'd1_30'],
    [30, 'd1_30'],
    [31, 'd31_60'],
    [60, 'd31_60'],
    [90, 'd61_90'],
    [91, 'over90'],
  ])('%i days past due is %s', (days, bucket) => {
    expect(agingBucket(days)).toBe(bucket);
  });

  test('due today is current, due yesterday is late; credits sit in current; later and settled documents are left out', () => {
    const aging = agingRows(
      [
        doc(1, { due_date: '2026-03-31' }),
        doc(2, { due_date: '2026-03-30', paid: 40_00 }),
        doc(3, { kind: 'payment', total: -25_00 }),
        doc(4, { date: '2026-04-01' }),
        doc(5, { paid: 100_00 }),
        doc(6, { payee_id: null, party: null, date: '2025-12-01' }),
      ],
      '2026-03-31',
    );
    const ann = aging.rows.find((r) => r.party === 'Ann');
    expect(ann?.buckets).toEqual({ current: 75_00, d1_30: 60_00, d31_60: 0, d61_90: 0, over90: 0 });
    expect(ann?.documents.map((d) => [d.id, d.daysPastDue])).toEqual([
      [2, 1],
      [1, 0],
      [3, 0],
    ]);
    // The party without a name, owed more, comes first.
    expect(aging.rows.map((r) => r.party)).toEqual(['Ann', '(no name)']);
    expect(aging.rows[1].buckets.over90).toBe(100_00);
    expect(aging.total).toBe(235_00);
  });
});

describe('general ledger sections', () => {
  const account = (id: number, type: string, balance: number): AccountTotal => ({
    id, code: null, name: `A${id}`, type, subtype: null, is_active: 1, cost_of_sales: 0, detail: null, cash_flow: null, balance,
  });
  const line = (accountId: number, amount: number): LedgerLine => ({
    row_key: `s${amount}`, account_id: accountId, transaction_id: 1, kind: 'journal', date: '2026-01-02', reference: null, payee: null, memo: null, amount,
  });

  test('a liability rises with credits; an opening balance alone shows only with zero rows', () => {
    const accounts = [account(1, 'liability', -100_00), account(2, 'asset', 50_00)];
    const [loan] = generalLedgerSections(accounts, [line(1, -30_00), line(1, 10_00)], false);
    expect(loan.opening).toBe(100_00);
    expect(loan.rows.map((r) => [r.debit, r.credit, r.balance])).toEqual([
      [0, 30_00, 130_00],
      [10_00, 0, 120_00],
    ]);
    expect([loan.debits, loan.credits, loan.closing]).toEqual([10_00, 30_00, 120_00]);
    expect(generalLedgerSections(accounts, [], false)).toEqual([]);
    expect(generalLedgerSections(accounts, [], true).map((s) => [s.account.id, s.closing])).toEqual([
      [1, 100_00],
      [2, 50_00],
    ]);
  });
});

test('sorting keeps empty values last in both directions and compares numbers as numbers', () => {
  const rows = [{ v: 'item 10' }, { v: '' }, { v: 'item 9' }, { v: null }];
  const value = (r: { v: string | null }) => r.v;
  expect(sortRows(rows, value, 'v', false).map((r) => r.v)).toEqual(['item 9', 'item 10', '', null]);
  expect(sortRows(rows, value, 'v', true).map((r) => r.v).slice(0, 2)).toEqual(['item 10', 'item 9']);
  expect(sortRows([{ n: 10 }, { n: 9 }], (r) => r.n, 'n', false).map((r) => r.n)).toEqual([9, 10]);
});
