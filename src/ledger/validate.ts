// The checks every transaction passes before it is sent: the same line and
// balance rules the back end applies, stated per line so a form can show
// all of them at once.
import type { TransactionInput } from './types';

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

// A real calendar day: web engines read 2025-02-30 as March 2, so month and
// day are checked here rather than by parsing.
export function isCalendarDate(text: string): boolean {
  const match = ISO_DATE.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const lengths = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  return day <= lengths[month - 1];
}

// A zero line is allowed only as a free invoice or credit memo line: no
// price, and either a quantity or the invoice's own first (receivable) line.
function zeroAllowed(txn: TransactionInput, index: number): boolean {
  const split = txn.splits[index];
  const kind = txn.kind ?? 'journal';
  if (kind !== 'invoice' && kind !== 'credit_memo') return false;
  if (split.unitPrice !== 0) return false;
  return (split.quantity ?? 0) > 0 || (kind === 'invoice' && index === 0);
}

export function validateTransaction(txn: TransactionInput): string[] {
  const errors: string[] = [];
  if (!isCalendarDate(txn.date ?? '')) errors.push('Date must be a valid YYYY-MM-DD date.');
  const splits = txn.splits ?? [];
  if (splits.length < 2) errors.push('A transaction needs at least two lines.');
  let sum = 0;
  splits.forEach((split, index) => {
    const whole = Number.isSafeInteger(split.amount);
    if (!whole || (split.amount === 0 && !zeroAllowed(txn, index))) {
      errors.push(`Line ${index + 1} needs a non-zero amount in whole cents.`);
    }
    if (Number.isFinite(split.amount)) sum += split.amount;
  });
  if (sum !== 0) errors.push(`Debits and credits are out of balance by ${sum} cents.`);
  return errors;
}

// The same rule for several records at once: every message of every record.
export function validationMessage(records: readonly TransactionInput[]): string | null {
  const messages = records.flatMap((record) => validateTransaction(record));
  return messages.length > 0 ? messages.join(' ') : null;
}
