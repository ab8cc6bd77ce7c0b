// The pay bills form without its screen: the open bills it lists, how rows
// are chosen, and how the chosen rows become one bill payment per vendor
// (checks numbered on from the typed one) or, with a later date, plans.
import { getDatabase, type Write } from '../db';
import { formatDate, formatMoney, parseMoney } from '../format';
import { allocatePayment, type Allocation } from '../sales';
import { checkQueueWrite, nextCheckNumber } from './checks';
import { BILLS_SQL, type SaveAround, type TransactionSave } from '../ledger';
import { leftToSchedule, methodReference, methodShortLabel, type PayMethod, type PaymentPlan } from './scheduled';

export interface OpenBill {
  id: number;
  payee_id: number;
  vendor: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  total: number;
  paid: number;
  open: number;
  applied_here: number;
}

export interface BillRow {
  invoiceId: number;
  number: string;
  vendorId: number;
  vendor: string;
  date: string;
  dueDate: string | null;
  total: number;
  open: number;
  scheduled: number;
  selected: boolean;
  amount: string;
}

export const OPEN_BILLS_SQL = `SELECT b.id, b.payee_id, p.name AS vendor, b.number, b.date, b.due_date, b.total, b.paid,
  b.total - b.paid AS open, COALESCE(pa.amount, 0) AS applied_here
FROM (${BILLS_SQL}) b
LEFT JOIN payees p ON p.id = b.payee_id
LEFT JOIN payment_applications pa ON pa.invoice_id = b.id AND pa.payment_id = $2
WHERE ($1 IS NULL OR b.payee_id = $1) AND (b.total - b.paid > 0 OR pa.amount IS NOT NULL)
ORDER BY b.due_date IS NULL, b.due_date, b.date, b.id`;

// Bills with something open, or applied by the payment being edited.
export async function openBillsToPay(vendorId: number | null, paymentId: number | null): Promise<OpenBill[]> {
  const db = await getDatabase();
  return db.select<OpenBill>(OPEN_BILLS_SQL, [vendorId, paymentId]);
}

export interface RowsOptions {
  scheduled: Map<number, number>;
  // A new payment, not changing a plan: the bill it was opened for.
  presetBillId?: number | null;
  editing: boolean;
}

export function billRows(bills: readonly OpenBill[], options: RowsOptions): BillRow[] {
  return bills.map((bill) => {
    const open = options.editing ? bill.open + bill.applied_here : bill.open;
    const row: BillRow = {
      invoiceId: bill.id,
      number: bill.number?.trim() || formatDate(bill.date),
      vendorId: bill.payee_id,
      vendor: bill.vendor ?? '',
      date: bill.date,
      dueDate: bill.due_date,
      total: bill.total,
      open,
      scheduled: options.scheduled.get(bill.id) ?? 0,
      selected: false,
      amount: '',
    };
    if (bill.applied_here > 0) return { ...row, selected: true, amount: formatMoney(bill.applied_here, false) };
    if (!options.editing && bill.id === options.presetBillId && leftToSchedule(row) > 0) {
      return { ...row, selected: true, amount: formatMoney(leftToSchedule(row), false) };
    }
    return row;
  });
}

export function isPlanning(isNew: boolean, date: string, today: string): boolean {
  return isNew && date > today;
}

export function tickRow(row: BillRow, on: boolean): BillRow {
  if (!on) return { ...row, selected: false, amount: '' };
  if (row.amount.trim() !== '') return { ...row, selected: true };
  const left = leftToSchedule(row);
  return { ...row, selected: true, amount: formatMoney(left > 0 ? left : row.open, false) };
}

export function typeAmount(row: BillRow, amount: string): BillRow {
  return { ...row, amount, selected: amount.trim() !== '' ? true : row.selected };
}

export function overScheduledText(row: BillRow): string | null {
  if (!row.selected || row.scheduled <= 0) return null;
  const amount = parseMoney(row.amount);
  const left = leftToSchedule(row);
  if (amount === null || amount <= left) return null;
  return `Bill ${row.number} already has ${formatMoney(row.scheduled)} scheduled. To avoid paying twice, pay ${formatMoney(left)} or less, or change the scheduled payment.`;
}

export interface VendorPart {
  vendorId: number;
  vendor: string;
  rows: BillRow[];
  allocation: Allocation;
}

// The chosen rows by vendor, in the order the vendors first come.
export function vendorParts(rows: readonly BillRow[], payFromId: number | null, payableId: number | null): VendorPart[] {
  const parts = new Map<number, BillRow[]>();
  for (const row of rows) if (row.selected) parts.set(row.vendorId, [...(parts.get(row.vendorId) ?? []), row]);
  return [...parts.entries()].map(([vendorId, own]) => ({
    vendorId,
    vendor: own[0].vendor,
    rows: own,
    allocation: allocatePayment(payFromId, payableId, own, 'out'),
  }));
}

// The reference of the k-th payment: checks run on from the typed number;
// other methods carry the typed text, else the method's own word.
export function paymentReference(k: number, typed: string, method: PayMethod, printLater: boolean): string | undefined {
  if (printLater) return undefined;
  const text = typed.trim();
  const reference = method === 'check' ? nextCheckNumber(text, k) : text;
  return (reference || methodReference(method)) || undefined;
}

export function footerText(vendorCount: number, planning: boolean, method: PayMethod, printLater: boolean, reference: string): string | null {
  if (vendorCount < 2) return null;
  const verb = planning ? 'Schedules' : 'Saves';
  const typed = reference.trim();
  const checks = !planning && method === 'check' && !printLater && /^\d+$/.test(typed)
    ? `: checks ${typed}–${nextCheckNumber(typed, vendorCount - 1)}`
    : '';
  return `${verb} ${vendorCount} payments, one per vendor${checks}.`;
}

export interface VendorBank {
  id: number;
  name: string;
  bank_routing: string | null;
  bank_account: string | null;
}

export function achBankProblem(parts: readonly VendorPart[], vendors: readonly VendorBank[]): string | null {
  const missing = parts
    .map((p) => vendors.find((v) => v.id === p.vendorId))
    .filter((v): v is VendorBank => !v || !v.bank_routing?.trim() || !v.bank_account?.trim())
    .map((v) => v.name);
  if (missing.length === 0) return null;
  return `${missing.join(', ')} ${missing.length === 1 ? 'has' : 'have'} no bank info for ACH. Add it on the vendor (Edit → Bank info for ACH payments), or pay by check.`;
}

const listOf = (parts: readonly VendorPart[]) => parts.map((p) => `${p.vendor} ${formatMoney(p.allocation.total)}`).join(', ');

export function plansOf(parts: readonly VendorPart[], payFromId: number, payDate: string, method: PayMethod, memo: string): PaymentPlan[] {
  return parts.map((p) => ({
    payFromId,
    payDate,
    method,
    memo: memo.trim() || null,
    bills: p.allocation.applications.map((a) => ({ billId: a.invoiceId, amount: a.amount })),
  }));
}

export function scheduledText(parts: readonly VendorPart[], date: string, method: PayMethod): string {
  const how = method === 'check' ? '' : ` (${methodShortLabel(method)})`;
  return `Scheduled ${listOf(parts)} for ${formatDate(date)}${how}. Nothing changes in your books until it's recorded.`;
}

export function paidText(parts: readonly VendorPart[], method: PayMethod, printLater: boolean, alreadyInFile: boolean): string {
  const list = listOf(parts);
  if (method === 'ach' && !alreadyInFile) return `Paid ${list} by ACH. Make the bank file from Bills → Create ACH file.`;
  if (printLater) return `Paid ${list}. Print the ${parts.length > 1 ? 'checks' : 'check'} from Bills → Print checks.`;
  return `Paid ${list}.`;
}

export interface BillPaymentInput {
  kind: 'bill_payment';
  date: string;
  reference?: string;
  memo?: string;
  payeeId: number;
  splits: { accountId: number; amount: number }[];
  applications: { invoiceId: number; amount: number }[];
}

export interface PaymentsRequest {
  parts: VendorPart[];
  date: string;
  reference: string;
  memo: string;
  method: PayMethod;
  printLater: boolean;
  // The payment being edited, when there is one.
  editedId: number | null;
}

export function billPayments(request: PaymentsRequest): BillPaymentInput[] {
  return request.parts.map((part, k) => {
    const txn: BillPaymentInput = {
      kind: 'bill_payment',
      date: request.date,
      payeeId: part.vendorId,
      splits: part.allocation.lines,
      applications: part.allocation.applications,
    };
    const reference = paymentReference(k, request.reference, request.method, request.printLater);
    if (reference) txn.reference = reference;
    if (request.memo.trim()) txn.memo = request.memo.trim();
    return txn;
  });
}

export type SaveBillPayments = (saves: TransactionSave[], around: SaveAround) => Promise<number[]>;

// Saves every vendor's payment as one write, each with its check-queue write
// when that matters and the ACH mark (or its removal) given, after `before`
// (the open plans of a changed group taken away): all are paid, or none.
export async function payVendors(
  request: PaymentsRequest,
  save: SaveBillPayments,
  extras: { ach?: Write | null; before?: Write[] } = {},
): Promise<number[]> {
  const queue = request.printLater || request.editedId !== null ? [checkQueueWrite(request.printLater)] : [];
  const also = extras.ach ? [...queue, extras.ach] : queue;
  const saves = billPayments(request).map((txn) => ({ id: request.editedId, txn, also }));
  return save(saves, { before: extras.before ?? [] });
}

// Rows read again after a bill or a plan changed elsewhere keep what the
// user chose: a row chosen for exactly what was left to schedule follows the
// new figure (and is let go when nothing is left); typed amounts stay.
export function keepSelections(before: readonly BillRow[], after: readonly BillRow[]): BillRow[] {
  const old = new Map(before.map((row) => [row.invoiceId, row]));
  return after.map((row) => {
    const was = old.get(row.invoiceId);
    if (!was?.selected) return row;
    const wasFull = parseMoney(was.amount) === leftToSchedule(was);
    if (!wasFull) return { ...row, selected: true, amount: was.amount };
    const left = leftToSchedule(row);
    return left > 0 ? { ...row, selected: true, amount: formatMoney(left, false) } : { ...row, selected: false, amount: '' };
  });
}

// The rows of the "To pay" tab: what still has something to schedule, and
// whatever the user already chose.
export function rowsToPay(rows: readonly BillRow[]): BillRow[] {
  return rows.filter((row) => row.selected || leftToSchedule(row) > 0);
}

// A group being changed chooses its own bills for the planned amounts.
export function selectPlanned(rows: readonly BillRow[], planned: ReadonlyMap<number, number>): BillRow[] {
  return rows.map((row) => {
    const amount = planned.get(row.invoiceId);
    return amount === undefined ? row : { ...row, selected: true, amount: formatMoney(amount, false) };
  });
}

export function emptyRowsText(allScheduled: boolean, forVendor: boolean): string {
  return `${allScheduled ? 'All unpaid bills' : 'No unpaid bills'}${forVendor ? ' for this vendor' : ''}${allScheduled ? ' are scheduled' : ''}.`;
}
