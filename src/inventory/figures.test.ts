import { describe, expect, it } from 'vitest';
import { costInEffect, keptComponents, lineAmount, type ProductRow } from './products';
import {
  averageCostsAsOf, buildNeeds, countDifference, formatQuantity, parseReasonAccounts, reasonAccount, reasonDirection, roundQuantity,
} from './stock';
import { itemActivity, moveLabel, stockRows, stockSummary, type ItemMove } from './activity';

describe('quantities and line amounts', () => {
  it('round to four decimals with halves going up', () => {
    expect([roundQuantity(1.23456), roundQuantity(-0.00005), formatQuantity(1234.56789), formatQuantity(3)]).toEqual([1.2346, 0, '1,234.5679', '3']);
  });
  it('line amounts round halves of a cent toward positive infinity', () => {
    expect([lineAmount(2.5, 101), lineAmount(-2.5, 101), lineAmount(3, 33.33)]).toEqual([253, -252, 100]);
  });
  it('a count difference is nothing when nothing was counted', () => {
    expect([countDifference(5, null), countDifference(5, 3.00001), countDifference(-2, 0)]).toEqual([0, -2, 2]);
  });
});

describe('buildNeeds', () => {
  it('3 of a product using 2.1 sheets with 5 on hand is 1.3 short', () => {
    const onHand = new Map([[7, { quantity: 5, value: 500 }]]);
    expect(buildNeeds([{ material_id: 7, quantity: 2.1 }, { material_id: 8, quantity: 1 }], 3, onHand)).toEqual([
      { material_id: 7, needed: 6.3, onHand: 5, short: 1.3 },
      { material_id: 8, needed: 3, onHand: 0, short: 3 },
    ]);
  });
});

describe('components to keep', () => {
  it('drop zero quantities, the product itself and a material named twice', () => {
    expect(keptComponents(1, [
      { material_id: 2, quantity: 1.5 }, { material_id: 2, quantity: 9 }, { material_id: 3, quantity: 0 }, { material_id: 1, quantity: 1 },
    ])).toEqual([{ material_id: 2, quantity: 1.5 }]);
  });
});

describe('cost in effect', () => {
  const history = [{ effective_from: '2026-01-01', cost: 1000 }, { effective_from: '2026-03-01', cost: 1200 }, { effective_from: '2027-01-01', cost: 1500 }];
  it.each([['2026-02-15', 1000], ['2026-03-01', 1200], ['2026-12-31', 1200], ['2025-06-01', 1000]])('on %s is %d', (on, cost) => {
    expect(costInEffect(history, on)).toBe(cost);
  });
  it('with only future rows, the earliest', () => {
    expect(costInEffect(history.slice(2), '2026-06-01')).toBe(1500);
  });
});

describe('adjustment reasons and their accounts', () => {
  const accounts = [
    { id: 1, name: 'Office Supplies', type: 'expense', is_active: 1 },
    { id: 2, name: 'Marketing', type: 'expense', is_active: 1 },
    { id: 3, name: 'Old supplies', type: 'expense', is_active: 0 },
  ];
  it.each<[string, Record<string, number>, number | null]>([
    ['Used in shop', {}, 1],
    ['Sample', {}, 2],
    ['Waste', {}, 99],
    ['Waste', { Waste: 2 }, 2],
    ['Waste', { Waste: 404 }, 99],
  ])('%s with %j defaults to %s', (reason, remembered, account) => {
    expect(reasonAccount(reason, remembered, accounts, 99)).toBe(account);
  });
  it('directions: Found brings in, an unknown reason takes out', () => {
    expect([reasonDirection('Found'), reasonDirection('Damaged'), reasonDirection('Lost at sea')]).toEqual([1, -1, -1]);
  });
  it('remembered accounts keep only numbers; bad text is none', () => {
    expect(parseReasonAccounts('{"Waste": 4, "Sample": "x"}')).toEqual({ Waste: 4 });
    expect([parseReasonAccounts('[1]'), parseReasonAccounts('{'), parseReasonAccounts(null)]).toEqual([{}, {}, {}]);
  });
});

describe('averageCostsAsOf', () => {
  it('keeps the last average once stock runs out, and falls back to the cost', () => {
    const moves = [
      { product_id: 1, quantity: 4, value: 400 },
      { product_id: 1, quantity: 4, value: 600 },
      { product_id: 1, quantity: -8, value: -1000 },
      { product_id: 2, quantity: -1, value: 0 },
    ];
    const averages = averageCostsAsOf(moves, [{ id: 2, cost: 300 }, { id: 3, cost: 50 }, { id: 4, cost: null }]);
    expect(Object.fromEntries(averages)).toEqual({ 1: 125, 2: 300, 3: 50 });
  });
});

const product = (id: number, name: string, kind: ProductRow['kind'], isActive = 1) => ({ id, name, kind, is_active: isActive }) as ProductRow;

describe('stock rows', () => {
  it('show active items and inactive ones still holding stock, products first, by name', () => {
    const rows = stockRows(
      [product(1, 'widget', 'product'), product(2, 'Bolt', 'material'), product(3, 'Apron', 'product', 0), product(4, 'Gone', 'product', 0), product(5, 'Install', 'service')],
      new Map([[1, { quantity: -2, value: -300 }], [2, { quantity: 10, value: 500 }], [3, { quantity: 1, value: 40 }]]),
    );
    expect(rows.map((r) => r.name)).toEqual(['Apron', 'widget', 'Bolt']);
    expect(stockSummary(rows)).toMatchObject({ products: -260, materials: 500, total: 240 });
    expect(stockSummary(rows).belowZero.map((r) => r.name)).toEqual(['widget']);
  });
});

describe('item activity', () => {
  const move = (date: string, kind: string, quantity: number, value: number, txnKind = 'bill'): ItemMove =>
    ({ transactionId: 1, date, kind, txnKind, quantity, value, reason: null, payee: null, reference: null });
  it('a move on the first day is a row, one after the end is not shown', () => {
    const result = itemActivity([
      move('2026-01-31', 'purchase', 10, 1000), move('2026-02-01', 'sale', -4, -400, 'invoice'), move('2026-03-01', 'sale', -1, -100),
    ], '2026-02-01', '2026-02-28');
    expect(result.before).toEqual({ quantity: 10, value: 1000 });
    expect(result.rows.map((r) => [r.label, r.onHand, r.average])).toEqual([['Sold', 6, 100]]);
    expect(result.after).toEqual({ quantity: 6, value: 600 });
  });
  it.each<[string, string, number, string | null, string]>([
    ['purchase', 'bill', -1, null, 'Returned'],
    ['build_in', 'invoice', 1, null, 'Built when sold'],
    ['build_out', 'invoice', -1, null, 'Used in sale'],
    ['build_out', 'build', -1, null, 'Used in build'],
    ['opening', 'stock_adjustment', 1, null, 'Starting quantity'],
    ['adjust', 'stock_adjustment', -1, 'Count', 'Count'],
    ['adjust', 'stock_adjustment', -1, null, 'Adjusted'],
  ])('%s in a %s reads as the label', (kind, txnKind, quantity, reason, label) => {
    expect(moveLabel({ kind, txnKind, quantity, reason })).toBe(label);
  });
});
