// Spreading a payment over the documents it settles, in its least form for
// bill payments until the sales module's allocatePayment is on main: the same
// contract, so the switch is a change of imports.
import { formatMoney, parseMoney } from '../format';

export interface AllocationRow {
  invoiceId: number;
  number: string;
  open: number;
  selected: boolean;
  amount: string;
}

export interface Allocation {
  splits: { accountId: number; amount: number }[];
  applications: { invoiceId: number; amount: number }[];
  total: number;
  credit: number;
  rowErrors: (string | null)[];
  errors: string[];
  canSave: boolean;
}

export function allocatePayment(
  moneyAccountId: number | null,
  controlAccountId: number | null,
  rows: readonly AllocationRow[],
  direction: 'in' | 'out',
  amountText = '',
): Allocation {
  const noun = direction === 'in' ? 'invoice' : 'bill';
  const applications: Allocation['applications'] = [];
  const rowErrors = rows.map((row) => {
    if (!row.selected) return null;
    const amount = parseMoney(row.amount);
    if (amount === null || amount <= 0) return 'Enter an amount greater than zero.';
    if (amount > row.open) return `Only ${formatMoney(row.open)} is left on ${noun} ${row.number}.`;
    applications.push({ invoiceId: row.invoiceId, amount });
    return null;
  });
  const applied = applications.reduce((sum, a) => sum + a.amount, 0);
  const typed = direction === 'in' && amountText.trim() !== '' ? parseMoney(amountText) : null;
  const total = typed !== null && typed > 0 ? typed : applied;
  const errors: string[] = [];
  if (direction === 'in' && amountText.trim() !== '' && !(typed !== null && typed > 0)) {
    errors.push('Enter the amount received, like 500 or 1,250.00.');
  } else if (applied > total) {
    errors.push(`You've applied ${formatMoney(applied)}, more than the ${formatMoney(total)} received.`);
  }
  if (!moneyAccountId) errors.push(direction === 'in' ? 'Choose the account to deposit to.' : 'Choose the account to pay from.');
  if (!controlAccountId) errors.push(`Add an Accounts ${direction === 'in' ? 'Receivable' : 'Payable'} account to the Chart of Accounts first.`);
  if (!rows.some((r) => r.selected) && !(typed !== null && typed > 0)) errors.push(`Choose at least one ${noun}.`);
  if (rowErrors.some((e) => e !== null)) errors.push(`Fix the highlighted ${noun}s.`);
  const sign = direction === 'in' ? 1 : -1;
  const splits =
    moneyAccountId && controlAccountId && total > 0
      ? [
          { accountId: moneyAccountId, amount: sign * total },
          { accountId: controlAccountId, amount: -sign * total },
        ]
      : [];
  return { splits, applications, total, credit: Math.max(0, total - applied), rowErrors, errors, canSave: errors.length === 0 && total > 0 };
}
