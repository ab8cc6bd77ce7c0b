// What the bill, vendor credit and expense forms work out apart from their
// screens: terms and due dates, a credit's applications to open bills, the
// records they save, the categories a bills file taught them, changing an
// expense to a bill, and their sentences.
import type { Write } from '../db';
import { addDays, daysBetween, formatDate, formatMoney, parseMoney } from '../format';
import { checkQueueWrite } from './checks';
import { negateSplits, type PurchaseSplit } from './purchaseLines';

export const DEFAULT_TERMS_DAYS = 30;

export function dueDateFor(date: string, termsDays: number): string {
  return addDays(date, termsDays);
}

// Terms from a typed due date; none when it falls before the bill.
export function termsFromDueDate(date: string, dueDate: string): number | null {
  const days = daysBetween(date, dueDate);
  return days < 0 ? null : days;
}

// A saved bill's terms as the form shows them.
export function savedTerms(date: string, dueDate: string | null): number | null {
  return dueDate ? Math.max(0, daysBetween(date, dueDate)) : null;
}

export interface CreditRow {
  invoiceId: number;
  number: string;
  dueDate: string | null;
  open: number;
  amount: string;
}

export interface CreditApplications {
  applications: { invoiceId: number; amount: number | null }[];
  applied: number;
  available: number;
  overBalance: boolean;
}

export function creditApplications(rows: readonly CreditRow[], total: number, refunded: number): CreditApplications {
  const applications = rows
    .filter((r) => r.amount.trim() !== '')
    .map((r) => ({ invoiceId: r.invoiceId, amount: parseMoney(r.amount) }))
    .filter((a) => a.amount !== 0);
  const applied = applications.reduce((s, a) => s + (a.amount ?? 0), 0);
  const overBalance = rows.some((r) => (parseMoney(r.amount) ?? 0) > r.open);
  return { applications, applied, available: total - applied - refunded, overBalance };
}

// Ticking a bill applies as much of the credit as is left, up to what it owes.
export function tickCreditRow(rows: readonly CreditRow[], invoiceId: number, on: boolean, total: number, refunded: number): CreditRow[] {
  const others = rows.filter((r) => r.invoiceId !== invoiceId).reduce((s, r) => s + (parseMoney(r.amount) ?? 0), 0);
  return rows.map((r) => {
    if (r.invoiceId !== invoiceId) return r;
    if (!on) return { ...r, amount: '' };
    return { ...r, amount: formatMoney(Math.max(0, Math.min(r.open, total - others - refunded)), false) };
  });
}

// The first reason a vendor credit cannot be saved, after its lines.
export function creditProblem(rows: readonly CreditRow[], total: number, refunded: number, document: 'bill' | 'invoice' = 'bill'): string | null {
  const { applications, applied, overBalance } = creditApplications(rows, total, refunded);
  if (applications.some((a) => a.amount === null || a.amount < 0)) return 'Enter amounts like 50 or 125.00.';
  if (overBalance) return `You can't apply more than ${document === 'bill' ? 'a bill' : 'an invoice'}'s balance.`;
  if (applied + refunded > total) return "You've applied more than the credit's total.";
  return null;
}

export interface BillRecordInput {
  kind: 'bill' | 'vendor_credit';
  date: string;
  dueDate: string;
  reference: string;
  memo: string;
  payeeId: number;
  splits: PurchaseSplit[];
  applications?: { invoiceId: number; amount: number }[];
}

export interface BillRecord {
  kind: 'bill' | 'vendor_credit';
  date: string;
  dueDate?: string;
  reference?: string;
  memo?: string;
  payeeId: number;
  splits: PurchaseSplit[];
  applications?: { invoiceId: number; amount: number }[];
}

// A vendor credit is the bill's splits turned around, with no due date.
export function billRecord(input: BillRecordInput): BillRecord {
  const record: BillRecord = { kind: input.kind, date: input.date, payeeId: input.payeeId, splits: input.splits };
  if (input.kind === 'bill') record.dueDate = input.dueDate;
  else {
    record.splits = negateSplits(input.splits);
    record.applications = input.applications ?? [];
  }
  if (input.reference.trim()) record.reference = input.reference.trim();
  if (input.memo.trim()) record.memo = input.memo.trim();
  return record;
}

export function billSavedText(kind: 'bill' | 'vendor_credit', vendor: string, total: number, applied: number): string {
  if (kind === 'bill') return `Saved bill from ${vendor} (${formatMoney(total)}).`;
  const part = applied > 0 ? `, ${formatMoney(applied)} applied to bills` : '';
  return `Saved a ${formatMoney(total)} credit from ${vendor}${part}.`;
}

export function openOrdersNote(vendor: string, count: number): string | null {
  if (count === 0) return null;
  return count === 1 ? `${vendor} has an open purchase order.` : `${vendor} has ${count} open purchase orders.`;
}

export function uncategorizedNote(categories: readonly string[]): string | null {
  if (categories.length === 0) return null;
  return `Choose an account for the file's ${categories.map((c) => `“${c}”`).join(', ')}. It'll be remembered for next time.`;
}

export interface ExpenseRecord {
  kind: string;
  date: string;
  reference?: string;
  memo?: string;
  payeeId?: number | null;
  splits: PurchaseSplit[];
}

export interface PaidNow {
  date: string;
  accountId: number;
  reference: string;
}

// An expense becomes a bill: its paying line moves to Accounts Payable with
// the same amount and id, and, when it was paid, a bill payment settles it.
export function expenseToBillRecords(expenseId: number, expense: ExpenseRecord, payableId: number, dueDate: string, paid: PaidNow | null) {
  const [first, ...rest] = expense.splits;
  const total = -first.amount;
  const bill = { ...expense, kind: 'bill', dueDate, splits: [{ ...first, accountId: payableId }, ...rest] };
  if (!paid) return { bill, payment: null, total };
  const payment: ExpenseRecord & { applications: { invoiceId: number; amount: number }[] } = {
    kind: 'bill_payment',
    date: paid.date,
    payeeId: expense.payeeId,
    splits: [
      { accountId: paid.accountId, amount: -total },
      { accountId: payableId, amount: total },
    ],
    applications: [{ invoiceId: expenseId, amount: total }],
  };
  if (paid.reference.trim()) payment.reference = paid.reference.trim();
  return { bill, payment, total };
}

export function changeToBillProblem(payableId: number | null, dueDate: string, paid: { date: string; accountId: number | null } | null): string | null {
  if (!payableId) return 'Add an Accounts Payable account to the Chart of Accounts first.';
  if (!dueDate) return 'Enter the date the bill is due.';
  if (paid && (!paid.date || !paid.accountId)) return 'Enter when it was paid and the account it was paid from.';
  return null;
}

export function changeToBillHint(expenseDate: string, total: number, paid: { date: string; account: string | null } | null): string {
  const cost = `The cost stays on ${formatDate(expenseDate)}, so Profit & Loss doesn't change.`;
  if (paid) {
    return `${cost} The money leaves ${paid.account ?? 'the bank'} on ${paid.date ? formatDate(paid.date) : 'the date paid'}, through Accounts Payable.`;
  }
  return `${cost} The bank balance goes back up, and the ${formatMoney(total)} shows as owed in Accounts Payable until it's paid.`;
}

export function changedToBillText(expenseId: number, payee: string, total: number, paid: boolean): string {
  return paid
    ? `Changed expense #${expenseId} to a bill from ${payee}, paid ${formatMoney(total)}.`
    : `Changed expense #${expenseId} to a bill from ${payee}. Pay it from Pay bills.`;
}

export const EXPENSE_KINDS = {
  expense: { noun: 'expense', payee: 'Payee', main: 'Paid from', hint: 'Use a negative amount for a refund or discount.', types: ['expense', 'asset', 'liability', 'equity', 'income'] },
  deposit: { noun: 'deposit', payee: 'Received from', main: 'Deposit to', hint: 'Use a negative amount for a fee taken out of the deposit.', types: ['income', 'liability', 'equity', 'asset', 'expense'] },
  card_credit: { noun: 'credit card credit', payee: 'Received from', main: 'Credit card', hint: 'Use a negative amount for a fee kept back from the credit.', types: ['expense', 'income', 'asset', 'liability', 'equity'] },
} as const;

export function expenseSavedText(kind: keyof typeof EXPENSE_KINDS, id: number, edited: boolean, printLater: boolean): string {
  const noun = EXPENSE_KINDS[kind].noun;
  if (edited) return `Saved changes to ${noun} #${id}.`;
  return `Saved ${noun} #${id}.${printLater ? ' Print it from Bills → Print checks.' : ''}`;
}

export function showsPrintLater(kind: string, mainAccountSubtype: string | null | undefined): boolean {
  return kind === 'expense' && mainAccountSubtype === 'bank';
}

// The queue write that rides with an expense's save: adding it when it waits
// to print, and taking an edited one off the queue when it no longer does.
export function expenseQueueWrites(kind: string, printLater: boolean, edited: boolean): Write[] {
  return kind === 'expense' && (printLater || edited) ? [checkQueueWrite(printLater)] : [];
}
