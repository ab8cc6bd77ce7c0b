// Bill payments planned for a later date. A plan is a reminder: nothing
// reaches the books until its bill payment is recorded, and the transaction
// store then links the plans of the bills it pays. Bills of one vendor
// planned together are one group and go out as one payment.
import { getDatabase, newRowId, saveTogether, type SqlValue, type Write } from '../db';
import { formatDate, formatMoney, today as todayIso } from '../format';
import { allocatePayment } from '../sales';
import { BILLS_SQL } from '../ledger';
import { MARK_FOR_ACH } from './ach';

export type PayMethod = 'check' | 'bill_pay' | 'ach' | 'other';

export const PAY_METHODS: readonly { id: PayMethod; label: string }[] = [
  { id: 'check', label: 'Check' },
  { id: 'bill_pay', label: "Your bank's bill pay" },
  { id: 'ach', label: 'ACH file for your bank (NACHA)' },
  { id: 'other', label: 'Other (cash, card, wire)' },
];

// "manual", the stored default of plans made before methods were chosen,
// means a check.
export function payMethod(method: string | null | undefined): PayMethod {
  return method === 'ach' || method === 'bill_pay' || method === 'other' ? method : 'check';
}

export function methodReference(method: PayMethod): string {
  return method === 'ach' ? 'ACH' : method === 'bill_pay' ? 'Bill pay' : '';
}

// The method's label without its note in brackets.
export function methodShortLabel(method: PayMethod): string {
  const label = PAY_METHODS.find((m) => m.id === method)?.label ?? '';
  return label.replace(/\s*\(.*\)$/, '');
}

export interface ScheduledPayment {
  id: number;
  bill_id: number;
  vendor_id: number | null;
  vendor: string | null;
  bill_number: string | null;
  due_date: string | null;
  pay_from_account_id: number;
  pay_date: string;
  amount: number;
  method: string;
  memo: string | null;
  group_id: number;
  open: number;
  vendor_has_bank: number;
}

export interface ScheduledGroup {
  key: number;
  items: ScheduledPayment[];
  first: ScheduledPayment;
  amount: number;
}

export const SCHEDULED_PAYMENTS_SQL = `SELECT sp.id, sp.bill_id, b.payee_id AS vendor_id, p.name AS vendor, b.number AS bill_number, b.due_date,
  sp.pay_from_account_id, sp.pay_date, sp.amount, sp.method, sp.memo, COALESCE(sp.group_id, sp.id) AS group_id,
  b.total - b.paid AS open,
  (COALESCE(TRIM(p.bank_routing), '') <> '' AND COALESCE(TRIM(p.bank_account), '') <> '') AS vendor_has_bank
FROM scheduled_payments sp
JOIN (${BILLS_SQL} AND t.id IN (SELECT bill_id FROM scheduled_payments WHERE payment_id IS NULL)) b ON b.id = sp.bill_id
LEFT JOIN payees p ON p.id = b.payee_id
WHERE sp.payment_id IS NULL AND ($1 IS NULL OR sp.bill_id = $1)
ORDER BY sp.pay_date, sp.id`;

export async function scheduledPayments(billId: number | null = null): Promise<ScheduledPayment[]> {
  const db = await getDatabase();
  return db.select<ScheduledPayment>(SCHEDULED_PAYMENTS_SQL, [billId]);
}

export function groupScheduledPayments(rows: readonly ScheduledPayment[]): ScheduledGroup[] {
  const groups = new Map<number, ScheduledGroup>();
  for (const row of rows) {
    const group = groups.get(row.group_id);
    if (group) {
      group.items.push(row);
      group.amount += row.amount;
    } else {
      groups.set(row.group_id, { key: row.group_id, items: [row], first: row, amount: row.amount });
    }
  }
  return [...groups.values()].sort((a, b) => (a.first.pay_date < b.first.pay_date ? -1 : a.first.pay_date > b.first.pay_date ? 1 : a.key - b.key));
}

export interface PaymentPlan {
  payFromId: number;
  payDate: string;
  method: PayMethod;
  memo?: string | null;
  bills: { billId: number; amount: number }[];
}

// The writes of the plans of one payment as a group, whose id is its first plan's.
async function planWrites(plan: PaymentPlan): Promise<{ group: number; writes: Write[] }> {
  const ids: number[] = [];
  for (let i = 0; i < plan.bills.length; i++) ids.push(await newRowId('scheduled_payments'));
  const group = ids[0];
  const writes = plan.bills.map((bill, i) => ({
    sql: `INSERT INTO scheduled_payments (bill_id, pay_from_account_id, pay_date, amount, memo, method, group_id, id)
          VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
    params: [bill.billId, plan.payFromId, plan.payDate, bill.amount, plan.memo ?? null, plan.method, group, ids[i]] as SqlValue[],
  }));
  return { group, writes };
}

// Writes the plans of every vendor's payment, each as a group, in one batch
// that first takes away the open plans of a group being changed. Answers the
// groups' ids.
export async function schedulePayments(replaceGroupId: number | null, plans: readonly PaymentPlan[]): Promise<number[]> {
  const writes: Write[] = replaceGroupId === null ? [] : [cancelGroupWrite(replaceGroupId)];
  const groups: number[] = [];
  for (const plan of plans) {
    const planned = await planWrites(plan);
    groups.push(planned.group);
    writes.push(...planned.writes);
  }
  await saveTogether(writes);
  return groups;
}

// Takes away the open plans of a group: the plans already recorded stay.
export function cancelGroupWrite(groupId: number): Write {
  return { sql: 'DELETE FROM scheduled_payments WHERE COALESCE(group_id, id) = $1 AND payment_id IS NULL', params: [groupId] };
}

export async function cancelScheduledGroup(groupId: number): Promise<void> {
  await saveTogether([cancelGroupWrite(groupId)]);
}

export function whenDue(payDate: string, today: string): 'late' | 'today' | 'upcoming' {
  return payDate < today ? 'late' : payDate === today ? 'today' : 'upcoming';
}

export function payableNow(plan: Pick<ScheduledPayment, 'amount' | 'open'>): number {
  return Math.max(0, Math.min(plan.amount, plan.open));
}

export function scheduledByBill(plans: readonly ScheduledPayment[], exceptGroupId: number | null = null): Map<number, number> {
  const sums = new Map<number, number>();
  for (const plan of plans) {
    if (exceptGroupId !== null && plan.group_id === exceptGroupId) continue;
    sums.set(plan.bill_id, (sums.get(plan.bill_id) ?? 0) + plan.amount);
  }
  return sums;
}

export function leftToSchedule(row: { open: number; scheduled: number }): number {
  return Math.max(0, row.open - row.scheduled);
}

export function laterOf(a: string, b: string): string {
  return a > b ? a : b;
}

export function planText(items: readonly Pick<ScheduledPayment, 'bill_number'>[]): string {
  if (items.length === 1) return items[0].bill_number ? `bill ${items[0].bill_number}` : 'a bill with no number';
  return `bills ${items.map((i) => i.bill_number || '(no number)').join(', ')}`;
}

export interface ScheduledRecord {
  amount: number;
  txn: {
    kind: 'bill_payment';
    date: string;
    reference?: string;
    memo?: string;
    payeeId: number | null;
    splits: { accountId: number; amount: number }[];
    applications: { invoiceId: number; amount: number }[];
  };
}

// The bill payment that carries out a group, for what its bills still owe.
export function scheduledPaymentRecord(
  items: readonly ScheduledPayment[],
  payableAccountId: number | null,
  date: string,
  reference: string,
): ScheduledRecord | string {
  const rows = items
    .filter((item) => payableNow(item) > 0)
    .map((item) => ({ invoiceId: item.bill_id, number: item.bill_number || 'No number', open: item.open, selected: true, amount: formatMoney(payableNow(item), false) }));
  if (rows.length === 0) return `${items.length === 1 ? 'This bill is' : 'These bills are'} already paid. Cancel the scheduled payment instead.`;
  const first = items[0];
  const allocation = allocatePayment(first.pay_from_account_id, payableAccountId, rows, 'out');
  if (!allocation.canSave) return allocation.errors[0] ?? "Couldn't build this payment.";
  const txn: ScheduledRecord['txn'] = { kind: 'bill_payment', date, payeeId: first.vendor_id, splits: allocation.lines, applications: allocation.applications };
  if (reference.trim()) txn.reference = reference.trim();
  if (first.memo) txn.memo = first.memo;
  return { amount: allocation.total, txn };
}

// The panel's head: what is due now, else when the next payment goes.
export function scheduledHeadline(groups: readonly ScheduledGroup[], today: string = todayIso()): string | null {
  if (groups.length === 0) return null;
  const due = groups.filter((g) => g.first.pay_date <= today);
  if (due.length > 0) return `${due.length} due now · ${formatMoney(due.reduce((s, g) => s + g.amount, 0))}`;
  return `Next on ${formatDate(groups[0].first.pay_date)}`;
}

export function canceledText(group: ScheduledGroup): string {
  return `Canceled the ${formatMoney(group.amount)} payment to ${group.first.vendor ?? ''}.`;
}

// The Record payment dialog's sentence about the payment it will record.
export function recordPaymentText(group: ScheduledGroup, accountName: string): string {
  const amount = group.items.reduce((s, item) => s + payableNow(item), 0);
  const method = payMethod(group.first.method);
  let text = `${formatMoney(amount)} from ${accountName} to ${group.first.vendor ?? ''} for ${planText(group.items)}`;
  if (group.items.length > 1) text += ', as one payment';
  text += '.';
  if (amount < group.amount) text += ` (Scheduled ${formatMoney(group.amount)}; the bills now owe less.)`;
  if (method === 'ach') text += ' By ACH: after recording, it waits for an ACH file to upload to your bank.';
  return text;
}

export function recordedText(amount: number, vendor: string, method: PayMethod): string {
  return method === 'ach'
    ? `Recorded ${formatMoney(amount)} to ${vendor} by ACH. Make the bank file from Bills → Create ACH file.`
    : `Recorded ${formatMoney(amount)} paid to ${vendor}.`;
}

export function noBankInfoText(vendor: string): string {
  return `${vendor} has no bank info for ACH. Add it on the vendor first, or change this to pay by check.`;
}

// The date the Record dialog proposes: the plan's date once it has come.
export function recordDate(group: ScheduledGroup, today: string = todayIso()): string {
  return group.first.pay_date <= today ? group.first.pay_date : today;
}

export type SaveBillPayment = (txn: ScheduledRecord['txn'], also: Write[]) => Promise<number>;

// Records a planned group as its bill payment, marked for the next ACH file
// by the same save when it goes by ACH.
export async function recordScheduledGroup(
  group: ScheduledGroup,
  payableAccountId: number | null,
  date: string,
  reference: string,
  save: SaveBillPayment,
): Promise<string> {
  const record = scheduledPaymentRecord(group.items, payableAccountId, date, reference);
  if (typeof record === 'string') throw new Error(record);
  const method = payMethod(group.first.method);
  const vendor = group.first.vendor ?? '';
  if (method === 'ach' && !group.first.vendor_has_bank) throw new Error(noBankInfoText(vendor));
  await save(record.txn, method === 'ach' ? [MARK_FOR_ACH] : []);
  return recordedText(record.amount, vendor, method);
}
