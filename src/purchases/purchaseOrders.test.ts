import { describe, expect, it } from 'vitest';
import { billNowQuantity, checkPurchaseOrder, nextPoNumber, newPoLine, poLinesToBill, poStatus, remainingQuantity, type PoFormLine, type PoLine } from './purchaseOrders';

const SUPPLIES = 17;
const formLine = (fields: Partial<PoFormLine>): PoFormLine => ({ ...newPoLine('k', SUPPLIES), ...fields });
const poLine = (fields: Partial<PoLine>): PoLine => ({
  id: 1, productId: null, accountId: SUPPLIES, quantity: 10, unitCost: 500, projectId: null, track1Id: null, track2Id: null, billableCustomerId: null, billedQuantity: 0, ...fields,
});

describe('purchase order status', () => {
  it.each([
    ['open', 3, 0, 'open'],
    ['open', 10, 4, 'partly'],
    ['open', 15, 15, 'billed'],
    ['open', 15, 14.9999999999, 'billed'],
    ['closed', 15, 15, 'closed'],
  ])('%s with %d ordered and %d billed is %s', (saved, ordered, billed, status) => {
    expect(poStatus(saved, ordered, billed)).toBe(status);
  });
});

describe('nextPoNumber', () => {
  it.each<[string[], string]>([
    [['PO-1009', '1010 ', 'ABC'], '1011'],
    [[], '1001'],
    [['0099'], '100'],
    [['PO-99999999999999999999'], '100000000000000000000'],
  ])('%j gives %s', (numbers, next) => {
    expect(nextPoNumber(numbers)).toBe(next);
  });
});

describe('checkPurchaseOrder', () => {
  it('amounts a line of 3 × 33.33 and sends it', () => {
    const check = checkPurchaseOrder(4, 'PO-1', [formLine({ quantity: '3', unitCost: '33.33', description: ' Paper ', id: 7 }), formLine({})]);
    expect([check.amounts, check.total, check.errors]).toEqual([[9999, null], 9999, []]);
    expect(check.lines).toEqual([{ id: 7, accountId: SUPPLIES, description: 'Paper', quantity: 3, unitCost: 3333 }]);
  });

  it.each<[string, Partial<PoFormLine>, string]>([
    ['quantity 0', { quantity: '0', unitCost: '1' }, 'Enter a quantity above zero.'],
    ['an unreadable cost', { unitCost: 'abc' }, 'Enter a valid cost.'],
    ['a cost below zero', { unitCost: '-1' }, "A cost can't be below zero."],
    ['no account', { accountId: null, description: 'Ink' }, "Choose the account it'll be billed to."],
  ])('refuses %s', (_, fields, error) => {
    const check = checkPurchaseOrder(4, 'PO-1', [formLine(fields)]);
    expect([check.lineErrors, check.errors, check.canSave]).toEqual([[error], ['Fix the highlighted lines.'], false]);
  });

  it('asks for a vendor, a number and a line', () => {
    expect(checkPurchaseOrder(null, ' ', [formLine({})]).errors).toEqual(['Choose the vendor.', 'Give it a number.', 'Add at least one line.']);
    expect(checkPurchaseOrder(4, 'PO-1', [formLine({ quantity: '0.5', unitCost: '' , description: 'Sample' })]).lines[0]).toMatchObject({ quantity: 0.5, unitCost: 0 });
  });
});

describe('billing a purchase order', () => {
  it('proposes what is left and bills what is typed, over the order too', () => {
    const line = poLine({ billedQuantity: 4 });
    expect(remainingQuantity(line)).toBe(6);
    expect(billNowQuantity(undefined, line)).toBe(6);
    expect(billNowQuantity('8', line)).toBe(8);
    expect(billNowQuantity('-2', line)).toBe(0);
    expect(billNowQuantity('x', line)).toBe(0);
    expect(remainingQuantity(poLine({ quantity: 0.3, billedQuantity: 0.1 }))).toBe(0.2);
  });

  it('makes bill lines that name their order line', () => {
    const lines = [poLine({ billedQuantity: 4, projectId: 3 }), poLine({ id: 2, productId: 9, unitCost: 23333, quantity: 3 }), poLine({ id: 3, billedQuantity: 10 })];
    let n = 0;
    const made = poLinesToBill(lines, remainingQuantity, (l) => l.description ?? 'PO 1001', () => `b${++n}`);
    expect(made).toEqual([
      { key: 'b1', accountId: SUPPLIES, description: 'PO 1001', amount: '30.00', poLineId: 1, poQuantity: 6, projectId: 3 },
      { key: 'b2', accountId: SUPPLIES, description: 'PO 1001', amount: '699.99', poLineId: 2, poQuantity: 3, productId: 9, quantity: '3', unitCost: '233.33' },
    ]);
  });
});
