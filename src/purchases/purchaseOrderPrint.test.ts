import { describe, expect, test } from 'vitest';
import { documentEmail } from '../sales';
import { printedOrderLines, printedOrderTotal, purchaseOrderEmail } from './purchaseOrderPrint';
import type { PurchaseOrder } from './purchaseOrders';

const line = (over: Partial<PurchaseOrder['lines'][number]>): PurchaseOrder['lines'][number] => ({
  id: 1, productId: null, accountId: 5, quantity: 1, unitCost: 0, projectId: null, track1Id: null, track2Id: null,
  billableCustomerId: null, billedQuantity: 0, ...over,
});

const order: PurchaseOrder = {
  id: 3, number: 'PO-12', vendorId: 9, date: '2025-03-01', expected: '2025-03-08', shipTo: null, memo: null,
  savedStatus: 'open', status: 'open', bills: [],
  lines: [
    line({ productId: 40, description: '  widget ', quantity: 10, unitCost: 500 }),
    line({ productId: 41, description: 'Blue, 2 mm', quantity: 3, unitCost: 12.345 }),
    line({ description: 'Freight', quantity: 1, unitCost: 1999 }),
  ],
};
const names: Record<number, string> = { 40: 'Widget', 41: 'Wire' };

describe('the printed purchase order', () => {
  test('lines drop a description that repeats the product name; amounts round quantity × unit cost', () => {
    const lines = printedOrderLines(order, (id) => names[id] ?? null);
    expect(lines.map((l) => [l.productName, l.description, l.amount])).toEqual([
      ['Widget', '', 5000],
      ['Wire', 'Blue, 2 mm', 37],
      [null, 'Freight', 1999],
    ]);
    expect(printedOrderTotal(lines)).toBe(7036);
  });

  test("its e-mail greets the vendor's contact and gives the total and the date it's needed by", () => {
    const input = purchaseOrderEmail(order, { name: 'Vern Supply', contact_name: 'Dana' }, 7036, 'Acme Inc.', undefined);
    const email = documentEmail(input);
    expect(email.subject).toBe('Purchase order PO-12 from Acme Inc.');
    expect(email.text.split('\n')).toEqual([
      'Hi Dana,',
      '',
      'Purchase order PO-12 is attached. Please confirm it, and let us know when to expect it.',
      '',
      'Total: $70.36 (needed by March 8, 2025)',
      '',
      'Thank you,',
      'Acme Inc.',
      '',
      'Purchase order prepared with Wendrosil',
    ]);
    // No contact: the vendor's name; no expected date: no date.
    const plain = purchaseOrderEmail({ ...order, expected: null }, { name: 'Vern Supply', contact_name: ' ' }, 0, 'Acme Inc.', 'Pat');
    expect(plain).toMatchObject({ greetingName: 'Vern Supply', date: null, signature: 'Pat' });
  });
});
