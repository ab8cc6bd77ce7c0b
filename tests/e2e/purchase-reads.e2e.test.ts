import { beforeAll, describe, expect, test } from 'vitest';
import { SAVED_ID, type Write } from '../../src/db';
import { saveTransactions } from '../../src/ledger';
import {
  achBatchContents,
  achBatches,
  achFilesMadeOn,
  achWaiting,
  alreadyEnteredCandidates,
  billRows,
  cancelScheduledGroup,
  checksForPrinting,
  checksWaiting,
  confirmPrinted,
  deleteAchBatch,
  documentTimeline,
  expensesBetween,
  FILE_LOCKED_TEXT,
  loadBills,
  loadPurchaseOrder,
  loadPurchaseOrders,
  achMarkWrite,
  IN_A_FILE_TEXT,
  nextCheckNumberFor,
  numbersForPrinting,
  openBillsToPay,
  openPurchaseOrdersToBill,
  payVendors,
  recentList,
  recordAchBatch,
  remainingQuantity,
  schedulePayments,
  scheduledPayments,
  setPurchaseOrderClosed,
  tickRow,
  vendorParts,
  vendorPayments1099,
  type CheckNumber,
} from '../../src/purchases';
import { GROUP_WINDOW_MS } from '../../src/audit/groupChanges';
import { booksSession } from './books';
import { pointPageAt } from './page';

// The purchases data functions run as the page runs them, against a company
// file served by the back end: the check queue and its numbering, ACH marks
// and files, plans and bill payments, purchase orders, and the reads of the
// 1099, expenses and recent lists.
describe('purchases data against a company file', () => {
  const books = booksSession();
  const { ok, select } = books;
  const payable = 5;
  const sales = 11;
  const supplies = 17;
  let checking = 0;
  let savings = 0;
  let card = 0;
  let vern = 0;
  let ola = 0;
  let eve = 0;

  beforeAll(async () => {
    [checking, savings, card, vern, ola, eve] = await books.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1010', 'Savings', 'asset', 'bank')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '2100', 'Visa', 'liability', 'credit_card')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_vendor, check_name, address, bank_routing, bank_account, bank_type) VALUES ($1, 'Vern Supply', 1, 'Vern Supply Co.', '1 Mill Road', '021000021', '12345678', 'checking')" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_vendor, track_1099) VALUES ($1, 'Ola Paper', 1, 1)" },
      { table: 'payees', sql: "INSERT INTO payees (id, name, is_employee) VALUES ($1, 'Eve Park', 1)" },
    ]);
    pointPageAt(books.app);
  });

  // An ACH mark set or taken away on its own, as the save of a payment would.
  const markForAch = async (paymentId: number, on: boolean) => {
    const write = await achMarkWrite(paymentId, on);
    if (write) await ok('save_together', { writes: [{ sql: write.sql, params: [paymentId] }] });
  };
  const save = async (txn: Record<string, unknown>, also: Write[] = [], id: number | null = null) =>
    (await ok('save_transaction', { id, txn, also: also.map((w) => ({ sql: w.sql, params: w.params ?? [] })) })) as number;
  const queue: Write = { sql: 'INSERT INTO checks_to_print (transaction_id) VALUES ($1)', params: [SAVED_ID] };
  const expense = (date: string, cents: number, fields: Record<string, unknown> = {}, also: Write[] = [queue], from = checking) =>
    save({ kind: 'expense', date, payeeId: vern, splits: [{ accountId: from, amount: -cents }, { accountId: supplies, amount: cents, memo: 'Paper' }], ...fields }, also);
  const bill = (date: string, cents: number, reference: string, payeeId = vern) =>
    save({ kind: 'bill', date, dueDate: date, reference, payeeId, splits: [{ accountId: payable, amount: -cents }, { accountId: supplies, amount: cents }] });
  const billPayment = (date: string, payeeId: number, applied: [number, number][], also: Write[] = [], reference?: string) => {
    const total = applied.reduce((s, [, c]) => s + c, 0);
    return save({
      kind: 'bill_payment', date, payeeId, reference,
      splits: [{ accountId: checking, amount: -total }, { accountId: payable, amount: total }],
      applications: applied.map(([invoiceId, amount]) => ({ invoiceId, amount })),
    }, also);
  };
  const queued = async () => (await select('SELECT transaction_id FROM checks_to_print ORDER BY transaction_id')).map((r) => r.transaction_id);

  test('the check queue, its next number, and numbering only what printed right', async () => {
    for (const [date, reference] of [['2024-01-02', '998'], ['2024-01-03', '999'], ['2024-01-04', '1000'], ['2024-01-05', '1234567890123'], ['2024-01-06', 'A-7']]) {
      await expense(date, 100, { reference }, []);
    }
    await expense('2024-01-07', 100, { reference: '0099' }, [], savings);
    expect(await nextCheckNumberFor(checking)).toBe('1001');
    expect(await nextCheckNumberFor(savings)).toBe('0100');
    expect(await nextCheckNumberFor(card)).toBe('');

    const ids = [await expense('2025-03-03', 1200), await expense('2025-03-04', 3400), await expense('2025-03-05', 5600)];
    const voided = await expense('2025-03-02', 700);
    await ok('void_transaction', { id: voided, reason: 'torn' });
    await save({ kind: 'deposit', date: '2025-03-01', splits: [{ accountId: checking, amount: 500 }, { accountId: sales, amount: -500 }] }, [queue]);
    const waiting = await checksWaiting();
    expect(waiting.map((w) => [w.id, w.payee, w.account_id, w.amount])).toEqual(ids.map((id, i) => [id, 'Vern Supply Co.', checking, [1200, 3400, 5600][i]]));

    const numbers = numbersForPrinting('1001', ids) as CheckNumber[];
    expect(await confirmPrinted(numbers, 1, true)).toBe('Printed 1 check (1001). 2 checks still wait to print.');
    const refs = await select(`SELECT id, reference FROM transactions WHERE id IN (${ids.join(', ')}) ORDER BY id`);
    expect(refs.map((r) => r.reference)).toEqual(['1001', null, null]);
    expect((await checksWaiting()).map((w) => w.id)).toEqual(ids.slice(1));
    expect(await nextCheckNumberFor(checking)).toBe('1002');
  });

  test('checks to print carry their stubs: the bills paid, the lines, a paycheck with its year so far', async () => {
    const early = await bill('2025-02-01', 3000, 'B-2');
    const late = await bill('2025-02-10', 2000, 'B-1');
    const payment = await billPayment('2025-03-10', vern, [[late, 2000], [early, 1000]]);
    const plain = await expense('2025-03-11', 4500, { memo: 'Reams' }, []);

    const runOf = (id: number | null, lines: { type: string; amount: number }[]) => ({
      payDate: '2025-03-15', periodStart: '2025-03-01', periodEnd: '2025-03-14', source: null,
      paychecks: [{
        id: null,
        txn: { kind: 'paycheck', date: '2025-03-15', payeeId: eve, splits: [{ accountId: supplies, amount: 100000 }, { accountId: checking, amount: -100000 }] },
        lines: lines.map((l, i) => ({ code: `c${i}`, label: l.type, ...l })),
      }],
    });
    const pay = [{ type: 'earning', amount: 100000 }];
    const firstRun = (await ok('save_pay_run', { id: null, run: runOf(null, pay) })) as number;
    await ok('save_pay_run', { id: null, run: runOf(null, pay) });
    const [paycheck] = (await select('SELECT transaction_id FROM paychecks WHERE pay_run_id = $1', [firstRun])).map((r) => r.transaction_id as number);

    const [bills, lines, pays] = await checksForPrinting([payment, plain, paycheck, 999999]);
    expect(bills.stub).toEqual({ kind: 'bills', bills: [{ number: 'B-2', date: '2025-02-01', paid: 1000, total: 3000 }, { number: 'B-1', date: '2025-02-10', paid: 2000, total: 2000 }] });
    expect([bills.account_name, bills.address, bills.amount]).toEqual(['Checking', '1 Mill Road', 3000]);
    expect(lines.stub).toEqual({ kind: 'lines', lines: [{ account: 'Office Supplies', memo: 'Paper', amount: 4500 }] });
    expect(lines.memo).toBe('Reams');
    // The later paycheck of the same day is left out of this one's year.
    expect(pays.stub).toMatchObject({ kind: 'pay', periodStart: '2025-03-01', periodEnd: '2025-03-14', stub: { gross: 100000, grossYearToDate: 100000 } });
  });

  test('ACH marks wait for a file unless voided, and files are counted by the local day they name', async () => {
    const owed = await bill('2025-04-01', 20000, 'B-17');
    const paid = await billPayment('2025-04-10', vern, [[owed, 20000]]);
    const other = await bill('2025-04-01', 5000, 'B-18');
    const voided = await billPayment('2025-04-11', vern, [[other, 5000]]);
    await markForAch(paid, true);
    await markForAch(paid, true);
    await markForAch(voided, true);
    await ok('void_transaction', { id: voided, reason: null });
    const waiting = await achWaiting();
    expect(waiting.map((w) => [w.payment_id, w.amount, w.bills, w.account_id, w.bank_account])).toEqual([[paid, 20000, 'B-17', checking, '12345678']]);

    // In a company not protected, a file's text can't be protected: it is
    // refused and nothing is kept.
    await expect(recordAchBatch({ accountId: checking, effectiveDate: '2025-04-14', total: 20000, paymentIds: [paid], fileName: 'a.ach', contents: '101 …' }))
      .rejects.toBe('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).');
    expect(await achBatches()).toEqual([]);

    const [batch] = await books.insert([{
      table: 'ach_batches',
      sql: "INSERT INTO ach_batches (id, account_id, effective_date, entry_count, total, file_name, contents, created_at) VALUES ($1, $2, '2025-04-14', 2, 20000, 'a.ach', 'enc1:sealed:5678', $3)",
      // Half past eleven at night on the 11th, local time, in the database's UTC form.
      params: [checking, new Date(2025, 3, 11, 23, 30).toISOString().slice(0, 19).replace('T', ' ')],
    }]);
    await ok('save_together', { writes: [{ sql: 'UPDATE ach_payments SET batch_id = $1 WHERE payment_id = $2', params: [batch, paid] }] });
    expect(await achWaiting()).toEqual([]);
    await expect(markForAch(paid, false)).rejects.toThrow(IN_A_FILE_TEXT);
    expect((await achBatches()).map((b) => [b.account_name, b.entry_count, b.marked])).toEqual([['Checking', 2, 1]]);
    await expect(achBatchContents(batch)).rejects.toThrow(FILE_LOCKED_TEXT);
    await expect(achBatchContents(batch + 1000)).rejects.toThrow('That file no longer exists.');
    expect([await achFilesMadeOn('2025-04-11'), await achFilesMadeOn('2025-04-12')]).toEqual([1, 0]);

    await deleteAchBatch(batch);
    expect((await achWaiting()).map((w) => w.payment_id)).toEqual([paid]);
    await markForAch(paid, false);
    expect(await achWaiting()).toEqual([]);
  });

  test('plans go in as one group and leave nothing when cancelled; paying bills saves one payment per vendor', async () => {
    const a1 = await bill('2025-05-01', 10000, 'V-1');
    const a2 = await bill('2025-05-02', 5000, 'V-2');
    const b1 = await bill('2025-05-03', 2500, 'O-1', ola);
    const [group] = await schedulePayments(null, [{ payFromId: checking, payDate: '2025-06-01', method: 'ach', memo: null, bills: [{ billId: a1, amount: 6000 }, { billId: a2, amount: 5000 }] }]);
    const plans = await scheduledPayments();
    expect(plans.map((p) => [p.bill_id, p.group_id, p.amount, p.open, p.vendor, p.vendor_has_bank])).toEqual([[a1, group, 6000, 10000, 'Vern Supply', 1], [a2, group, 5000, 5000, 'Vern Supply', 1]]);
    expect((await scheduledPayments(a2)).map((p) => p.bill_id)).toEqual([a2]);
    await cancelScheduledGroup(group);
    expect(await scheduledPayments()).toEqual([]);

    const open = (await openBillsToPay(null, null)).filter((b) => [a1, a2, b1].includes(b.id));
    const rows = billRows(open, { scheduled: new Map(), editing: false }).map((r) => tickRow(r, true));
    const parts = vendorParts(rows, checking, payable);
    const saved = await payVendors({ parts, date: '2025-05-20', reference: '1001', memo: '', method: 'check', printLater: false, editedId: null }, saveTransactions);
    expect((await select(`SELECT reference, payee_id FROM transactions WHERE id IN (${saved.join(', ')}) ORDER BY id`)).map((r) => [r.reference, r.payee_id]))
      .toEqual([['1001', vern], ['1002', ola]]);
    const bills = (await loadBills()).filter((b) => [a1, b1].includes(b.id));
    expect(bills.map((b) => [b.number, b.vendor, b.total, b.paid])).toEqual([['O-1', 'Ola Paper', 2500, 2500], ['V-1', 'Vern Supply', 10000, 10000]]);
    expect((await openBillsToPay(vern, saved[0])).filter((b) => b.applied_here > 0).map((b) => [b.id, b.open, b.applied_here])).toEqual([[a1, 0, 10000], [a2, 0, 5000]]);
    expect((await alreadyEnteredCandidates({ kind: 'bill', payeeId: vern, reference: ' v-1 ', date: '2025-05-20', total: null, id: null })).find((c) => c.id === a1)).toMatchObject({ reference: 'V-1', payee_id: vern, total: 10000 });
  });

  test('a purchase order of 10 × 5.00 with 4 billed is partly billed and proposes 6', async () => {
    const po = (await ok('save_purchase_order', {
      id: null,
      po: { number: 'PO-2001', vendorId: vern, date: '2025-05-01', expected: null, shipTo: null, memo: null, lines: [{ accountId: supplies, description: 'Paper', quantity: 10, unitCost: 500 }] },
    })) as number;
    const loaded = await loadPurchaseOrder(po);
    const line = loaded!.lines[0];
    const billed = await save({
      kind: 'expense', date: '2025-05-20', payeeId: vern,
      splits: [{ accountId: checking, amount: -2000 }, { accountId: supplies, amount: 2000, poLineId: line.id, poQuantity: 4 }],
    });
    const again = await loadPurchaseOrder(po);
    expect([again!.status, again!.lines[0].billedQuantity, remainingQuantity(again!.lines[0])]).toEqual(['partly', 4, 6]);
    expect(again!.bills.map((b) => [b.id, b.kind, b.amount])).toEqual([[billed, 'expense', 2000]]);
    const listed = (await loadPurchaseOrders()).find((r) => r.id === po)!;
    expect([listed.status, listed.total, listed.ordered, listed.billed, listed.billed_total, listed.vendor]).toEqual(['partly', 5000, 10, 4, 2000, 'Vern Supply']);
    expect((await openPurchaseOrdersToBill(vern)).map((o) => o.id)).toEqual([po]);

    await setPurchaseOrderClosed(po, true);
    expect((await loadPurchaseOrder(po))!.status).toBe('closed');
    expect(await openPurchaseOrdersToBill(vern)).toEqual([]);
    await setPurchaseOrderClosed(po, false);
    await ok('void_transaction', { id: billed, reason: null });
    expect((await loadPurchaseOrder(po))!.status).toBe('open');
    expect(await loadPurchaseOrder(po + 100000)).toBeNull();
  });

  test('the 1099, expenses and recent reads', async () => {
    await save({ kind: 'expense', date: '2025-07-01', payeeId: ola, splits: [{ accountId: checking, amount: -70000 }, { accountId: supplies, amount: 70000 }] });
    await save({ kind: 'expense', date: '2025-07-02', payeeId: ola, splits: [{ accountId: card, amount: -500000 }, { accountId: supplies, amount: 500000 }] });
    await save({ kind: 'deposit', date: '2025-07-03', payeeId: ola, splits: [{ accountId: checking, amount: 5000 }, { accountId: supplies, amount: -5000 }] });
    await save({ kind: 'expense', date: '2026-01-02', payeeId: ola, splits: [{ accountId: checking, amount: -99999 }, { accountId: supplies, amount: 99999 }] });
    const rows = await vendorPayments1099('2025-07-01', '2025-12-31');
    expect(rows.find((r) => r.id === ola)).toMatchObject({ name: 'Ola Paper', track_1099: 1, bank_paid: 65000, card_paid: 500000 });

    const voided = await expense('2025-08-01', 1500, { memo: 'x' }, []);
    await ok('void_transaction', { id: voided, reason: 'wrong card' });
    const month = await expensesBetween('2025-07-01', '2025-08-31');
    expect(month.map((r) => [r.payee, r.memo, r.total, r.paid_from_id, r.category_ids])).toEqual([
      ['Vern Supply', 'VOID: wrong card', 0, checking, null],
      ['Ola Paper', null, 500000, card, String(supplies)],
      ['Ola Paper', null, 70000, checking, String(supplies)],
    ]);

    const recent = await recentList('deposit', null);
    expect(recent[0]).toMatchObject({ payee: 'Ola Paper', account: 'Checking', categories: 'Office Supplies', total: 5000 });
  });

  test("a payment changed from 40.00 to 60.00 is one money entry on the bill's timeline", async () => {
    const owed = await bill('2025-09-01', 10000, 'T-1');
    const payment = await billPayment('2025-09-02', vern, [[owed, 4000]]);
    // The history groups one save's rows by time; the change is a later save.
    await new Promise((resolve) => setTimeout(resolve, GROUP_WINDOW_MS + 100));
    await save({
      kind: 'bill_payment', date: '2025-09-02', payeeId: vern,
      splits: [{ accountId: checking, amount: -6000 }, { accountId: payable, amount: 6000 }],
      applications: [{ invoiceId: owed, amount: 6000 }],
    }, [], payment);
    const entries = await documentTimeline(owed);
    expect(entries.map((e) => [e.text, e.details, e.money])).toEqual([
      ['Bill payment of 09/02/2025', [{ label: 'Applied', before: '40.00', after: '60.00' }], true],
      ['Bill payment of 09/02/2025', [{ label: 'Applied', after: '40.00' }], true],
      ['Created', [{ after: 'Total 100.00' }], false],
    ]);
  });
});
