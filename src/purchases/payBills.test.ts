import { describe, expect, it } from 'vitest';
import type { SaveAround, TransactionSave } from '../ledger';
import { allocatePayment } from '../sales';
import { MARK_FOR_ACH } from './ach';
import { achBankProblem, billPayments, billRows, emptyRowsText, footerText, keepSelections, overScheduledText, paidText, payVendors, rowsToPay, scheduledText, selectPlanned, tickRow, typeAmount, vendorParts, type OpenBill } from './payBills';
import { billBalanceText, creditStatusText } from './billStatus';
import { groupScheduledPayments, payMethod, planText, recordPaymentText, recordScheduledGroup, scheduledByBill, scheduledPaymentRecord, whenDue, type ScheduledPayment } from './scheduled';

const CHECKING = 1;
const PAYABLE = 5;
const bill = (id: number, payee: number, vendor: string, open: number, extra: Partial<OpenBill> = {}): OpenBill => ({
  id, payee_id: payee, vendor, number: `B-${id}`, date: '2025-03-01', due_date: '2025-03-31', total: open, paid: 0, open, applied_here: 0, ...extra,
});
const bills = [bill(11, 1, 'Vern Supply', 10000), bill(12, 2, 'Ola Paper', 2500), bill(13, 1, 'Vern Supply', 5000)];

function chosen(reference: string, extra: Partial<Parameters<typeof billPayments>[0]> = {}) {
  const rows = billRows(bills, { scheduled: new Map(), editing: false }).map((r) => tickRow(r, true));
  const parts = vendorParts(rows, CHECKING, PAYABLE);
  return { parts, request: { parts, date: '2025-04-01', reference, memo: '', method: 'check' as const, printLater: false, editedId: null, ...extra } };
}

describe('paying bills, one payment per vendor', () => {
  it('numbers the checks on from the typed number, one per vendor', () => {
    const { parts, request } = chosen('1001');
    expect(parts.map((p) => [p.vendor, p.allocation.total])).toEqual([['Vern Supply', 15000], ['Ola Paper', 2500]]);
    const payments = billPayments(request);
    expect(payments.map((p) => [p.payeeId, p.reference, p.splits, p.applications])).toEqual([
      [1, '1001', [{ accountId: CHECKING, amount: -15000 }, { accountId: PAYABLE, amount: 15000 }], [{ invoiceId: 11, amount: 10000 }, { invoiceId: 13, amount: 5000 }]],
      [2, '1002', [{ accountId: CHECKING, amount: -2500 }, { accountId: PAYABLE, amount: 2500 }], [{ invoiceId: 12, amount: 2500 }]],
    ]);
    expect(footerText(2, false, 'check', false, '1001')).toBe('Saves 2 payments, one per vendor: checks 1001–1002.');
    expect(paidText(parts, 'check', false, false)).toBe('Paid Vern Supply 150.00, Ola Paper 25.00.');
  });

  it.each<[string, Partial<Parameters<typeof billPayments>[0]>, (string | undefined)[]]>([
    ['a number with leading zeros keeps its width', { reference: '0099' }, ['0099', '0100']],
    ['a reference that is not a number repeats', { reference: 'A-7' }, ['A-7', 'A-7']],
    ['print later leaves the number for printing', { reference: '1001', printLater: true }, [undefined, undefined]],
    ['ACH with no reference says ACH', { reference: ' ', method: 'ach' }, ['ACH', 'ACH']],
    ['bill pay with a typed reference keeps it', { reference: 'conf 9', method: 'bill_pay' }, ['conf 9', 'conf 9']],
  ])('%s', (_, extra, references) => {
    expect(billPayments(chosen('', extra).request).map((p) => p.reference)).toEqual(references);
  });

  it('says what a plan or an ACH payment does', () => {
    const { parts } = chosen('');
    expect(footerText(2, true, 'check', false, '1001')).toBe('Schedules 2 payments, one per vendor.');
    expect(footerText(1, false, 'check', false, '1001')).toBeNull();
    expect(scheduledText(parts, '2025-05-01', 'ach')).toBe('Scheduled Vern Supply 150.00, Ola Paper 25.00 for 05/01/2025 (ACH file for your bank). Nothing changes in your books until it\'s recorded.');
    expect(paidText(parts.slice(0, 1), 'ach', false, false)).toBe('Paid Vern Supply 150.00 by ACH. Make the bank file from Bills → Create ACH file.');
    expect(paidText(parts, 'check', true, false)).toBe('Paid Vern Supply 150.00, Ola Paper 25.00. Print the checks from Bills → Print checks.');
    expect(achBankProblem(parts, [{ id: 1, name: 'Vern Supply', bank_routing: '021000021', bank_account: '1234' }, { id: 2, name: 'Ola Paper', bank_routing: null, bank_account: null }]))
      .toBe('Ola Paper has no bank info for ACH. Add it on the vendor (Edit → Bank info for ACH payments), or pay by check.');
  });

  it('pays every vendor in one save, each payment queued for printing and marked for ACH', async () => {
    const { request } = chosen('1001', { printLater: true });
    const calls: { saves: TransactionSave[]; around: SaveAround }[] = [];
    const save = async (saves: TransactionSave[], around: SaveAround) => (calls.push({ saves, around }), [70, 71]);
    const ach = { sql: 'INSERT INTO ach_payments (payment_id) VALUES ($1)', params: [{ savedId: true as const }] };
    const cancel = { sql: 'DELETE FROM scheduled_payments WHERE COALESCE(group_id, id) = $1 AND payment_id IS NULL', params: [9] };
    await expect(payVendors(request, save, { ach, before: [cancel] })).resolves.toEqual([70, 71]);
    expect(calls).toHaveLength(1);
    expect(calls[0].saves.map((s) => s.txn.payeeId)).toEqual([1, 2]);
    for (const one of calls[0].saves) expect(one.also).toEqual([{ sql: expect.stringContaining('INSERT INTO checks_to_print'), params: [{ savedId: true }] }, ach]);
    expect(calls[0].around.before).toEqual([cancel]);
    const plain: TransactionSave[][] = [];
    await payVendors(chosen('1001').request, async (saves) => (plain.push(saves), [1, 2]));
    expect(plain[0].map((s) => s.also)).toEqual([[], []]);
  });

  it('warns before a bill is paid twice over its plans', () => {
    const [row] = billRows([bill(11, 1, 'Vern Supply', 10000)], { scheduled: new Map([[11, 6000]]), editing: false });
    const ticked = tickRow(row, true);
    expect(ticked.amount).toBe('40.00');
    expect(overScheduledText({ ...ticked, amount: '50' })).toBe('Bill B-11 already has 60.00 scheduled. To avoid paying twice, pay 40.00 or less, or change the scheduled payment.');
  });

  it('keeps the choices when the rows are read again after a bill or plan changed', () => {
    const rows = (scheduled: [number, number][], open = 10000) =>
      billRows([bill(11, 1, 'V', open), bill(12, 1, 'V', open), bill(13, 1, 'V', open)], { scheduled: new Map(scheduled), editing: false });
    const before = rows([]).map((r) => (r.invoiceId === 13 ? typeAmount(r, '12.00') : tickRow(r, r.invoiceId === 11 || r.invoiceId === 12)));
    // Bill 11 became fully planned, bill 12 half planned; 13 kept its typed amount.
    const after = keepSelections(before, rows([[11, 10000], [12, 5000]]));
    expect(after.map((r) => [r.invoiceId, r.selected, r.amount])).toEqual([[11, false, ''], [12, true, '50.00'], [13, true, '12.00']]);
    expect(rowsToPay(after).map((r) => r.invoiceId)).toEqual([12, 13]);
    expect(selectPlanned(rows([]), new Map([[12, 2500]])).filter((r) => r.selected).map((r) => [r.invoiceId, r.amount])).toEqual([[12, '25.00']]);
    expect([emptyRowsText(false, false), emptyRowsText(true, true)]).toEqual(['No unpaid bills.', 'All unpaid bills for this vendor are scheduled.']);
  });

  it('says where a saved bill or vendor credit stands', () => {
    expect(billBalanceText(10000, 4000, [{ amount: 3000, pay_date: '2025-05-01' }])).toBe('Balance 60.00 · 30.00 scheduled for 05/01/2025');
    expect(creditStatusText(10000, { applied: 6000, refunded: 0 })).toBe('Credit 100.00 · applied 60.00 · available 40.00');
    expect(creditStatusText(10000, { applied: 0, refunded: 1000 })).toBe('Credit 100.00 · refunded 10.00 · available 90.00');
  });

  it('selects what an edited payment applies, with its own share counted open', () => {
    const [row] = billRows([bill(11, 1, 'Vern Supply', 0, { applied_here: 4000, number: null })], { scheduled: new Map(), editing: true });
    expect([row.selected, row.amount, row.open, row.number]).toEqual([true, '40.00', 4000, '03/01/2025']);
  });
});

describe('scheduled payments', () => {
  const plan = (id: number, fields: Partial<ScheduledPayment>): ScheduledPayment => ({
    id, bill_id: id, vendor_id: 1, vendor: 'Vern Supply', bill_number: `B-${id}`, due_date: null, pay_from_account_id: CHECKING,
    pay_date: '2025-04-10', amount: 50000, method: 'manual', memo: null, group_id: id, open: 50000, vendor_has_bank: 0, ...fields,
  });

  it('groups plans, each plan without a group its own', () => {
    const groups = groupScheduledPayments([plan(1, { group_id: 2, pay_date: '2025-05-01' }), plan(2, { pay_date: '2025-05-01' }), plan(3, { pay_date: '2025-04-01' })]);
    expect(groups.map((g) => [g.key, g.items.map((i) => i.id), g.amount])).toEqual([[3, [3], 50000], [2, [1, 2], 100000]]);
    expect(planText(groups[1].items)).toBe('bills B-1, B-2');
    expect(planText([plan(4, { bill_number: null })])).toBe('a bill with no number');
    expect(scheduledByBill([plan(1, {}), plan(2, { bill_id: 1, group_id: 9 })], 9)).toEqual(new Map([[1, 50000]]));
  });

  it('records what the bill still owes when a credit lowered it', () => {
    const group = groupScheduledPayments([plan(1, { open: 20000 })])[0];
    const record = scheduledPaymentRecord(group.items, PAYABLE, '2025-04-10', ' 1001 ');
    expect(record).toEqual({
      amount: 20000,
      txn: { kind: 'bill_payment', date: '2025-04-10', reference: '1001', payeeId: 1, splits: [{ accountId: CHECKING, amount: -20000 }, { accountId: PAYABLE, amount: 20000 }], applications: [{ invoiceId: 1, amount: 20000 }] },
    });
    expect(recordPaymentText(group, 'Checking')).toBe('200.00 from Checking to Vern Supply for bill B-1. (Scheduled 500.00; the bills now owe less.)');
  });

  it('refuses a plan whose bills are paid, and reads old methods as checks', () => {
    expect(scheduledPaymentRecord([plan(1, { open: 0 })], PAYABLE, '2025-04-10', '')).toBe('This bill is already paid. Cancel the scheduled payment instead.');
    expect(scheduledPaymentRecord([plan(1, { open: 0 }), plan(2, { open: 0 })], PAYABLE, '2025-04-10', '')).toBe('These bills are already paid. Cancel the scheduled payment instead.');
    expect(scheduledPaymentRecord([plan(1, {})], null, '2025-04-10', '')).toBe('Add an Accounts Payable account to the Chart of Accounts first.');
    expect(['manual', 'check', 'ach', 'bill_pay', 'other', null].map(payMethod)).toEqual(['check', 'check', 'ach', 'bill_pay', 'other', 'check']);
    expect([whenDue('2025-01-01', '2025-01-02'), whenDue('2025-01-02', '2025-01-02'), whenDue('2025-01-03', '2025-01-02')]).toEqual(['late', 'today', 'upcoming']);
  });
});

describe('allocatePayment for bill payments', () => {
  it('refuses more than a bill owes and a missing amount', () => {
    const rows = [
      { invoiceId: 1, number: 'B-1', open: 1000, selected: true, amount: '20' },
      { invoiceId: 2, number: 'B-2', open: 1000, selected: true, amount: '' },
    ];
    const result = allocatePayment(CHECKING, PAYABLE, rows, 'out');
    expect(result.rowErrors).toEqual(['Only 10.00 is left on bill B-1.', 'Enter an amount greater than zero.']);
    expect(result.errors).toEqual(['Fix the highlighted bills.']);
    expect(allocatePayment(null, PAYABLE, [], 'out').errors).toEqual(['Choose the account to pay from.', 'Choose at least one bill.']);
  });
});

describe('recording a scheduled payment', () => {
  const plan = (fields: Partial<ScheduledPayment>): ScheduledPayment => ({
    id: 1, bill_id: 1, vendor_id: 1, vendor: 'Vern Supply', bill_number: 'B-1', due_date: null, pay_from_account_id: CHECKING,
    pay_date: '2025-04-10', amount: 50000, method: 'ach', memo: null, group_id: 1, open: 50000, vendor_has_bank: 1, ...fields,
  });

  it('saves the payment and marks it for the next ACH file', async () => {
    const marked: unknown[] = [];
    const saved: unknown[] = [];
    const text = await recordScheduledGroup(groupScheduledPayments([plan({})])[0], PAYABLE, '2025-04-10', 'ACH', async (txn, also) => (saved.push(txn), marked.push(also), 31));
    expect(text).toBe('Recorded 500.00 to Vern Supply by ACH. Make the bank file from Bills → Create ACH file.');
    expect(marked).toEqual([[MARK_FOR_ACH]]);
    expect(saved).toHaveLength(1);
  });

  it('refuses ACH to a vendor without bank details, and saves nothing', async () => {
    const save = async () => 1;
    await expect(recordScheduledGroup(groupScheduledPayments([plan({ vendor_has_bank: 0 })])[0], PAYABLE, '2025-04-10', '', save))
      .rejects.toThrow('Vern Supply has no bank info for ACH. Add it on the vendor first, or change this to pay by check.');
    expect(await recordScheduledGroup(groupScheduledPayments([plan({ method: 'manual' })])[0], PAYABLE, '2025-04-10', '101', save))
      .toBe('Recorded 500.00 paid to Vern Supply.');
  });
});
