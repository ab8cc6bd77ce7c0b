// How money received or paid is spread over open documents, and the next
// invoice number.
import { formatMoney, parseMoney } from '../format';

export interface AllocationRow {
  invoiceId: number;
  number: string;
  open: number;
  selected: boolean;
  amount: string;
}

export interface Allocation {
  lines: { accountId: number; amount: number }[];
  applications: { invoiceId: number; amount: number }[];
  total: number;
  credit: number;
  rowErrors: (string | null)[];
  errors: string[];
  canSave: boolean;
}

export interface AllocationWords {
  // "invoice" or "bill" in the row and choose messages.
  document: string;
  // What the missing control account is called: Receivable or Payable.
  control: 'Receivable' | 'Payable';
}

// Direction "in" receives money against invoices, "out" pays bills. The
// words name the documents and the control account; by default they follow
// the direction, and a refund names its own.
export function allocatePayment(
  depositAccountId: number | null,
  controlAccountId: number | null,
  rows: readonly AllocationRow[],
  direction: 'in' | 'out',
  amountText = '',
  words: AllocationWords = direction === 'in' ? { document: 'invoice', control: 'Receivable' } : { document: 'bill', control: 'Payable' },
): Allocation {
  const applications: Allocation['applications'] = [];
  const rowErrors = rows.map((row) => {
    if (!row.selected) return null;
    const amount = parseMoney(row.amount);
    if (amount === null || amount <= 0) return 'Enter an amount greater than zero.';
    if (amount > row.open) return `Only ${formatMoney(row.open)} is left on ${words.document} ${row.number}.`;
    applications.push({ invoiceId: row.invoiceId, amount });
    return null;
  });
  const applied = applications.reduce((sum, a) => sum + a.amount, 0);
  const typed = direction === 'in' && amountText.trim() !== '';
  const received = typed ? parseMoney(amountText) : null;
  const total = typed && received !== null && received > 0 ? received : applied;

  const errors: string[] = [];
  if (typed && (received === null || received <= 0)) errors.push('Enter the amount received, like 500 or 1,250.00.');
  else if (applied > total) errors.push(`You've applied ${formatMoney(applied)}, more than the ${formatMoney(total)} received.`);
  if (depositAccountId === null) errors.push(direction === 'in' ? 'Choose the account to deposit to.' : 'Choose the account to pay from.');
  if (controlAccountId === null) errors.push(`Add an Accounts ${words.control} account to the Chart of Accounts first.`);
  if (!rows.some((r) => r.selected) && !(typed && received !== null && received > 0)) errors.push(`Choose at least one ${words.document}.`);
  if (rowErrors.some((e) => e !== null)) errors.push(`Fix the highlighted ${words.document}s.`);

  const lines =
    depositAccountId !== null && controlAccountId !== null && total > 0
      ? [
          { accountId: depositAccountId, amount: direction === 'in' ? total : -total },
          { accountId: controlAccountId, amount: direction === 'in' ? -total : total },
        ]
      : [];
  return {
    lines,
    applications,
    total,
    credit: Math.max(0, total - applied),
    rowErrors,
    errors,
    canSave: errors.length === 0 && total > 0,
  };
}

