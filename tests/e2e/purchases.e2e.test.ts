import { beforeAll, describe, expect, test } from 'vitest';
import { booksSession } from './books';

// Paying vendors and ordering from them, through the bridge: printed checks
// numbered all together or not at all, an ACH file that claims its payments
// once, and purchase orders with their billed lines.
describe('purchases scenario', () => {
  const books = booksSession();
  const { ok, refused, select } = books;
  // Starter chart accounts.
  const payable = 5;
  const sales = 11;
  const officeSupplies = 17;
  let checking = 0;
  let vendor = 0;
  let otherVendor = 0;

  beforeAll(async () => {
    [checking, vendor, otherVendor] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Ola Paper', 1)" },
    ]);
  });

  const save = async (txn: Record<string, unknown>, also: unknown[] = []) =>
    (await ok('save_transaction', { id: null, txn, also })) as number;
  const queue = { sql: 'INSERT INTO checks_to_print (transaction_id) VALUES ($1) ON CONFLICT (transaction_id) DO NOTHING', params: [{ savedId: true }] };
  const expense = (date: string, cents: number) => save({
    kind: 'expense', date, payeeId: vendor,
    splits: [{ accountId: checking, amount: -cents }, { accountId: officeSupplies, amount: cents }],
  }, [queue]);
  const references = async (ids: number[]) =>
    (await select(`SELECT id, reference, id IN (SELECT transaction_id FROM checks_to_print) AS queued FROM transactions WHERE id IN (${ids.join(', ')}) ORDER BY id`))
      .map((row) => [row.reference, row.queued]);

  test('checks are numbered all together, or none is', async () => {
    const first = await expense('2025-03-03', 1200);
    const second = await expense('2025-03-04', 3400);
    const deposit = await save({
      kind: 'deposit', date: '2025-03-05',
      splits: [{ accountId: checking, amount: 500 }, { accountId: sales, amount: -500 }],
    }, [queue]);

    expect(await refused('number_checks', { checks: [{ id: first, number: '1001' }, { id: second, number: '  ' }] }))
      .toBe('Each check needs a number.');
    expect(await references([first, second])).toEqual([[null, 1], [null, 1]]);
    expect(await refused('number_checks', { checks: [{ id: first, number: '1001' }, { id: deposit, number: '1002' }] }))
      .toBe('Only expenses, bill payments and paychecks print as checks.');
    expect(await references([first, deposit])).toEqual([[null, 1], [null, 1]]);

    expect(await ok('number_checks', { checks: [{ id: first, number: ' 1001 ' }, { id: second, number: '1002' }] })).toBeNull();
    expect(await references([first, second])).toEqual([['1001', 0], ['1002', 0]]);
  });

  test('a closed period refuses a new number but takes the present one again', async () => {
    const check = await expense('2025-03-20', 900);
    await ok('number_checks', { checks: [{ id: check, number: '1003' }] });
    await ok('save_together', { writes: [
      { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-03-31')" },
      { sql: 'INSERT INTO checks_to_print (transaction_id) VALUES ($1)', params: [check] },
    ] });
    expect(await refused('number_checks', { checks: [{ id: check, number: '1004' }] })).toBe(
      'The books are closed through 03/31/2025. To change anything dated on or before then, move the closing date in Company settings first.',
    );
    expect(await references([check])).toEqual([['1003', 1]]);
    expect(await ok('number_checks', { checks: [{ id: check, number: '1003' }] })).toBeNull();
    expect(await references([check])).toEqual([['1003', 0]]);
  });

  test('an ACH file claims its payments once', async () => {
    const payments: number[] = [];
    for (const cents of [20000, 35000]) {
      const bill = await save({
        kind: 'bill', date: '2025-04-01', payeeId: vendor,
        splits: [{ accountId: payable, amount: -cents }, { accountId: officeSupplies, amount: cents }],
      });
      payments.push(await save({
        kind: 'bill_payment', date: '2025-04-10', payeeId: vendor,
        splits: [{ accountId: checking, amount: -cents }, { accountId: payable, amount: cents }],
        applications: [{ invoiceId: bill, amount: cents }],
      }, [{ sql: 'INSERT INTO ach_payments (payment_id) VALUES ($1)', params: [{ savedId: true }] }]));
    }
    const batch = (paymentIds: number[], contents = 'enc1:c2VhbGVk:5678') => ({
      batch: { accountId: checking, effectiveDate: '2025-04-14', total: 55000, paymentIds, fileName: 'ACH 2025-04-14.ach', contents },
    });
    const marks = () => select('SELECT payment_id, batch_id FROM ach_payments ORDER BY payment_id');

    // The text holds account numbers: in a company that isn't protected it
    // can't be stored.
    expect(await refused('record_ach_batch', batch(payments, '101 021000021 12345678 VERN SUPPLY')))
      .toBe('[protect] SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).');
    const made = await ok('record_ach_batch', batch([payments[1]]));
    expect(Number.isInteger(made)).toBe(true);
    expect(await refused('record_ach_batch', batch(payments))).toBe(
      'A payment in this file is already in another ACH file (made on another computer, perhaps). Close this and look again.',
    );
    expect(await marks()).toEqual([{ payment_id: payments[0], batch_id: null }, { payment_id: payments[1], batch_id: made }]);
    expect(await select('SELECT id, entry_count, total FROM ach_batches')).toEqual([{ id: made, entry_count: 1, total: 55000 }]);
  });

  test('purchase orders: numbers, dates, and what bills have billed', async () => {
    const line = (description: string, quantity: number, unitCost: number, id?: number) =>
      ({ id, accountId: officeSupplies, description, quantity, unitCost });
    const order = (number: string, lines: unknown[], vendorId = vendor) =>
      ({ number, vendorId, date: '2025-05-01', expected: null, shipTo: null, memo: null, lines });
    const savePo = (po: unknown, id: number | null = null) => ok('save_purchase_order', { id, po }) as Promise<number>;
    const linesOf = async (po: number) =>
      (await select('SELECT id, description, quantity FROM purchase_order_lines WHERE po_id = $1 ORDER BY position', [po]));

    const paper = await savePo(order('PO-1001', [line('Paper', 10, 500), line('Toner', 2, 4500)]));
    const other = await savePo(order('PO-1002', [line('Labels', 3, 250)], otherVendor));
    expect(await refused('save_purchase_order', { id: null, po: order(' PO-1001 ', [line('Ink', 1, 100)]) }))
      .toBe('Another purchase order already has that number.');
    expect(await refused('save_purchase_order', { id: other, po: order('PO-1001', [line('Labels', 3, 250)], otherVendor) }))
      .toBe('Another purchase order already has that number.');
    for (const dates of [{ date: '2025-13-45' }, { expected: '2025-02-30' }])
      expect(await refused('save_purchase_order', { id: null, po: { ...order('PO-1003', [line('Ink', 1, 100)]), ...dates } }))
        .toBe('Choose a date.');
    expect(await select("SELECT number FROM purchase_orders ORDER BY number")).toEqual([{ number: 'PO-1001' }, { number: 'PO-1002' }]);

    // 4 of the 10 reams billed.
    const [ream, toner] = (await linesOf(paper)).map((row) => row.id as number);
    await save({
      kind: 'bill', date: '2025-05-20', payeeId: vendor,
      splits: [{ accountId: payable, amount: -2000 }, { accountId: officeSupplies, amount: 2000, poLineId: ream, poQuantity: 4 }],
    });
    expect(await refused('save_purchase_order', { id: paper, po: order('PO-1001', [line('Toner', 2, 4500, toner)]) }))
      .toBe("Paper has been billed, so it can't be removed from the purchase order.");
    expect(await refused('delete_purchase_order', { id: paper }))
      .toBe("Some of this purchase order has been billed, so it can't be deleted. Close it instead.");

    // A line sent with another order's line id is a new line of this one.
    const [labels] = (await linesOf(other)).map((row) => row.id as number);
    await savePo(order('PO-1001', [line('Paper', 10, 500, ream), line('Labels', 1, 250, labels)]), paper);
    const kept = await linesOf(paper);
    expect(kept.map((row) => row.description)).toEqual(['Paper', 'Labels']);
    expect(kept[0].id).toBe(ream);
    expect(kept[1].id).not.toBe(labels);
    expect(await linesOf(other)).toEqual([{ id: labels, description: 'Labels', quantity: 3 }]);

    expect(await ok('delete_purchase_order', { id: other })).toBeNull();
    expect(await ok('delete_purchase_order', { id: other })).toBeNull();
  });
});
