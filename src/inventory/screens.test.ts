import { describe, expect, it } from 'vitest';
import { importedText } from './ImportProductsDialog';
import { percentChange } from './ProductDialog';
import { typeOfItem } from './itemTypes';
import { matchProducts, parseProductList } from './productImport';
import type { ProductRow } from './products';
import { offerShown } from './StartingQuantitiesDialog';
import { costPeriods, periodWhen } from './StockReports';

const ACCOUNTS = [
  { id: 4, name: 'Old Sales', type: 'income', is_active: 0 },
  { id: 5, name: 'Sales', type: 'income', is_active: 1 },
  { id: 6, name: 'Services', type: 'income', is_active: 1 },
];

describe('reading a products file', () => {
  it('finds the header, skips blank, total and repeated rows, and maps unknown accounts to the first active income account', () => {
    const file = parseProductList([
      ['Exported from somewhere'],
      ['Product/Service', 'Type', 'Sales price', 'Income account', 'Taxable', 'Cost'],
      ['Widget', 'Inventory', '1,250.00', 'Income:Sales', 'Yes', '7.5'],
      ['widget', 'Inventory', '1', 'Sales', 'No', ''],
      ['Consulting', 'Service', '', 'Consulting Income', 'No', ''],
      ['', '', '', '', '', ''],
      ['Total', '', '', '', '', ''],
    ], ACCOUNTS);
    expect(file.products).toEqual([
      { name: 'Widget', kind: 'product', description: null, price: 125000, accountName: 'Income:Sales', incomeAccountId: 5, taxable: true, isActive: true, category: null, cost: 750 },
      { name: 'Consulting', kind: 'service', description: null, price: null, accountName: 'Consulting Income', incomeAccountId: 5, taxable: false, isActive: true, category: null, cost: null },
    ]);
    expect([file.skipped, file.unmatchedAccounts, file.stocked]).toEqual([2, ['Consulting Income'], 1]);
  });

  it.each<[string, string | null, boolean]>([
    ['Service', 'service', false],
    ['Services', 'service', false],
    ['Non-inventory', 'product', false],
    ['Non-Inventory Part', 'product', false],
    ['NonInventory', 'product', false],
    ['Non-stock item', 'product', false],
    ['Inventory', 'product', true],
    ['Inventory Part', 'product', true],
    ['Inventory Assembly', 'product', true],
    ['Stock', 'product', true],
    ['Stock item', 'product', true],
    ['Product', 'product', false],
    ['Other Charge', null, false],
    ['', null, false],
  ])('the type %j makes a %s, stocked: %s', (type, kind, stocked) => {
    expect(typeOfItem(type)).toEqual({ kind, stocked });
  });

  it('counts only stocked rows as inventory and gives services no cost', () => {
    const file = parseProductList([
      ['Name', 'Item type', 'Cost'],
      ['Bird seed', 'Non-inventory', '2'],
      ['Garden design', 'Service', '40'],
      ['Cedar feeder', 'Inventory Part', '9'],
    ], ACCOUNTS);
    expect(file.products.map((p) => [p.name, p.kind, p.cost])).toEqual([
      ['Bird seed', 'product', 200], ['Garden design', 'service', null], ['Cedar feeder', 'product', 900],
    ]);
    expect(file.stocked).toBe(1);
  });

  it('without a header row every row is a product named by its first column', () => {
    expect(parseProductList([['Bolt', '3'], ['Nut', '1']], ACCOUNTS).products.map((p) => [p.name, p.price, p.incomeAccountId])).toEqual([
      ['Bolt', null, 5], ['Nut', null, 5],
    ]);
  });

  it('reads a product list export: category from the name, taxable words, footers, and unknown accounts listed once', () => {
    const file = parseProductList([
      ['Product/Service Name', 'Sales Description', 'Sales Price/Rate', 'Income Account', 'Taxable', 'Active'],
      ['Hardware:Hinge', 'Hinge', '$ 4.50', '4000 · Services', 'Tax exempt', 'Inactive'],
      ['Hardware:', 'Odd', '1', 'Equipment Rental', 'nontaxable', ''],
      ['Lamp', '', '20', 'Equipment Rental', 'maybe', 'yes'],
      ['Grand Total', '', '', '', '', ''],
      ['Tuesday, March 4, 2025 09:15 AM', '', '', '', '', ''],
    ], ACCOUNTS);
    expect(file.products.map((p) => [p.name, p.category, p.description, p.price, p.incomeAccountId, p.taxable, p.isActive])).toEqual([
      ['Hinge', 'Hardware', null, 450, 6, false, false],
      ['Hardware:', null, 'Odd', 100, 5, false, true],
      ['Lamp', null, null, 2000, 5, null, true],
    ]);
    expect([file.skipped, file.unmatchedAccounts]).toEqual([2, ['Equipment Rental']]);
  });

  it('re-importing the same list finds every product: nothing new, only fills and differences', () => {
    const rows = [['Name', 'Price', 'Taxable'], ['Widget', '12', 'No'], ['Gadget', '3', '']];
    const existing = [
      { id: 1, name: 'Widget', description: null, price: 1200, category: null, cost: null, income_account_id: 5, taxable: 1 },
      { id: 2, name: 'gadget', description: null, price: null, category: null, cost: null, income_account_id: 5, taxable: 1 },
    ] as ProductRow[];
    const matches = matchProducts(parseProductList(rows, ACCOUNTS).products, existing);
    expect(matches.map((m) => [m.existingId, m.fills, m.differences])).toEqual([[1, [], ['taxable']], [2, ['price'], []]]);
  });

  it('reads 20,000 products and matches them by name in one pass', () => {
    const rows = [['Name', 'Price'], ...Array.from({ length: 20000 }, (_, i) => [`Item ${i}`, '1'])];
    const existing = Array.from({ length: 20000 }, (_, i) => ({ id: i, name: `ITEM ${i}`, price: 100 })) as ProductRow[];
    const matches = matchProducts(parseProductList(rows, ACCOUNTS).products, existing);
    expect(matches.filter((m) => m.existingId === null)).toHaveLength(0);
  });

  it('matches by name ignoring case and tells what the file fills in from what differs', () => {
    const existing = [{ id: 9, name: 'WIDGET', description: null, price: 1000, category: 'Parts', cost: null, income_account_id: 5 }] as ProductRow[];
    const file = parseProductList([['Name', 'Price', 'Description', 'Category'], ['Widget', '12', 'Blue', 'Parts'], ['Gadget', '3', '', '']], ACCOUNTS);
    const [widget, gadget] = matchProducts(file.products, existing);
    expect([widget.existingId, widget.fills, widget.differences]).toEqual([9, ['description'], ['price']]);
    expect(gadget.existingId).toBeNull();
  });
});

describe('texts of the products screens', () => {
  it.each<[number, number, string]>([[1, 0, 'Added 1 product or service.'], [0, 2, "Added 0 products and services; 2 you already had got the file's missing details."]])(
    'an import of %d new and %d known', (added, updated, text) => {
      expect(importedText(added, updated)).toBe(text);
    },
  );
  it.each<[number | null, number | null, string]>([[1000, 1125, '+12.5%'], [1000, 900, '-10.0%'], [0, 5, ''], [null, 5, '']])(
    'a cost going from %s to %s is %s', (from, to, text) => {
      expect(percentChange(from, to)).toBe(text);
    },
  );
  it.each<[Record<string, string>, boolean]>([
    [{}, true],
    [{ setup_skipped: 'not json' }, true],
    [{ setup_skipped: '["inventory"]' }, false],
    [{ inventory_offer_dismissed: '1' }, false],
    [{ inventory: '1' }, false],
  ])('the inventory offer with %j shows: %s', (settings, shown) => {
    expect(offerShown(settings)).toBe(shown);
  });
});

describe('product cost periods', () => {
  const history = [
    { product_id: 1, product: 'Widget', category: null, effective_from: '2026-01-01', cost: 1000 },
    { product_id: 1, product: 'Widget', category: null, effective_from: '2026-03-01', cost: 1200 },
    { product_id: 2, product: 'Gadget', category: null, effective_from: '2026-02-01', cost: 500 },
  ];
  it('each sale counts in the period in effect on its date; a sale before the first goes to the first', () => {
    const periods = costPeriods(history, [
      { productId: 1, date: '2025-12-01', quantity: 1, amount: 2000 },
      { productId: 1, date: '2026-02-28', quantity: 2, amount: 4000 },
      { productId: 1, date: '2026-03-01', quantity: 3, amount: 6000 },
      { productId: 2, date: '2026-05-01', quantity: 1.5, amount: 900 },
    ]);
    expect(periods.map((p) => [p.product, p.from, p.to, p.change, p.quantity, p.sales])).toEqual([
      ['Widget', '2026-01-01', '2026-02-28', null, 3, 6000],
      ['Widget', '2026-03-01', null, 0.2, 3, 6000],
      ['Gadget', '2026-02-01', null, null, 1.5, 900],
    ]);
    expect(periods.map(periodWhen)).toEqual(['Through 02/28/2026', 'From 03/01/2026 on', 'All dates']);
  });
});
