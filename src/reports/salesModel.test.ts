import { describe, expect, test } from 'vitest';
import type { SalesLine } from './queries';
import { costFootnote, lineCost, salesGroup, salesTitle, summarizeSales } from './salesModel';
import { salesCsv, totalsColumns } from './pages/SalesPage';

let id = 0;
const sale = (extra: Partial<SalesLine>): SalesLine => ({
  date: '2026-03-10',
  amount: 100_00,
  account_id: 40,
  account: 'Sales',
  transaction_id: ++id,
  kind: 'invoice',
  reference: String(1000 + id),
  customer_id: 1,
  customer: 'Ann',
  description: null,
  rate: null,
  product_id: null,
  product: null,
  category: null,
  no_material_cost: null,
  cost_account_id: null,
  quantity: null,
  unit_cost: null,
  ...extra,
});

const widget = (extra: Partial<SalesLine>) => sale({ product_id: 5, product: 'Widget', category: 'Parts', no_material_cost: 0, ...extra });
const design = (extra: Partial<SalesLine>) => sale({ product_id: 6, product: 'Design', no_material_cost: 1, cost_account_id: 61, ...extra });

describe('sales groups', () => {
  test.each([
    [sale({}), 'product', 'a40', 'Other sales'],
    [sale({ account: ' Sales Income ' }), 'product', 'a40', 'Other sales'],
    [sale({ account: 'Consulting' }), 'category', 'a40', 'Consulting'],
    [widget({}), 'product', 'p5', 'Widget'],
    [widget({ product: null }), 'product', 'p5', 'Product #5'],
    [widget({}), 'category', 'kparts', 'Parts'],
    [design({}), 'category', 'k', 'No category'],
    [sale({ customer_id: null }), 'customer', 'none', 'No customer'],
    [sale({ customer: null, customer_id: 9 }), 'customer', 'c9', 'Customer #9'],
    [sale({}), 'month', '2026-03', 'Mar 2026'],
  ] as const)('%# by %s', (line, groupBy, key, label) => {
    expect(salesGroup(line, groupBy)).toMatchObject({ key, label });
  });

  test.each([
    [design({ quantity: 2, unit_cost: 500 }), 0],
    [widget({ quantity: 2.5, unit_cost: 333 }), 833],
    [widget({ quantity: null, unit_cost: 333 }), null],
    [widget({ quantity: 1, unit_cost: null }), null],
  ])('line cost %#', (line, cost) => expect(lineCost(line)).toBe(cost));
});

describe('summarizing sales', () => {
  // Two widgets (one at a known cost, one half-paid line of quantity 2 on
  // the cash basis), design work with no material cost, an uncosted widget
  // sale, and a plain sale with no product.
  const lines = [
    widget({ amount: 300_00, quantity: 3, unit_cost: 40_00 }),
    widget({ amount: 100_00, quantity: 2, unit_cost: 40_00, date: '2026-01-05' }),
    design({ amount: 250_00, quantity: 5, unit_cost: null }),
    sale({ product_id: 7, product: 'Gadget', amount: 50_00, quantity: 1, no_material_cost: 0 }),
    sale({ amount: 80_00 }),
  ];

  test('costs, costed sales and the uncosted products', () => {
    const s = summarizeSales(lines, 'product');
    expect(s.rows.map((r) => [r.label, r.amount, r.quantity, r.averagePrice, r.cost, r.service])).toEqual([
      ['Widget', 400_00, 5, 80_00, 200_00, false],
      ['Design', 250_00, 5, 50_00, 0, true],
      ['Gadget', 50_00, 1, 50_00, null, false],
      ['Other sales', 80_00, null, null, null, false],
    ]);
    expect(s.total).toBe(780_00);
    expect(s.cost).toBe(200_00);
    // The service adds nothing to cost and isn't in costed sales.
    expect(s.costedSales).toBe(400_00);
    expect(s.uncosted).toBe(1);
    expect(s.uncostedProducts).toEqual([{ productId: 7, name: 'Gadget', amount: 50_00 }]);
    expect(s.rows[0].details.map((d) => d.date)).toEqual(['2026-01-05', '2026-03-10']);
  });

  test('seeds show products without sales; by month the rows keep month order', () => {
    const seeded = summarizeSales([], 'product', [{ key: 'p9', label: 'Unsold' }]);
    expect(seeded.rows).toMatchObject([{ key: 'p9', amount: 0, quantity: null, cost: null, service: false }]);
    expect(summarizeSales(lines, 'month').rows.map((r) => r.key)).toEqual(['2026-01', '2026-03']);
  });

  test('totals columns and CSV', () => {
    const s = summarizeSales(lines.slice(0, 2), 'product');
    const columns = totalsColumns(s, true, []);
    expect(columns.map((c) => c.label)).toEqual(['Quantity', 'Average price', 'Amount', '% of sales', 'Est. cost', 'Est. profit', 'Margin']);
    expect(totalsColumns(s, false, ['profit']).map((c) => c.label)).toEqual(['Amount', '% of sales']);
    expect(salesCsv(s, 'product', false, true, [], false)).toEqual([
      ['Product or service', 'Quantity', 'Average price', 'Amount', '% of sales', 'Est. cost', 'Est. profit', 'Margin'],
      ['Widget', 5, '80.00', '400.00', '100.0%', '200.00', '200.00', '50.0%'],
      ['Total', 5, '', '400.00', '100.0%', '200.00', '200.00', '50.0%'],
    ]);
    const detail = salesCsv(s, 'product', true, true, [], false);
    expect(detail[0]).toEqual(['Product or service', 'Date', 'Customer', 'Num', 'Description', 'Quantity', 'Rate', 'Amount']);
    expect(detail.at(-1)).toEqual(['Total', '', '', '', '', '', '', '400.00']);
  });
});

test('titles and footnote', () => {
  expect(salesTitle('product', 'Widget', ['Ann'])).toBe('Sales of Widget');
  expect(salesTitle('month', null, ['Ann'])).toBe('Sales to Ann');
  expect(salesTitle('product', null, [])).toBe('Sales by product or service');
  expect(costFootnote(0)).toBe('Each sale counts at its product’s estimated cost.');
  expect(costFootnote(1)).toBe('Each sale counts at its product’s estimated cost. 1 without one counts at no cost.');
  expect(costFootnote(3)).toBe('Each sale counts at its product’s estimated cost. 3 without one count at no cost.');
});
