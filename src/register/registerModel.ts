// The register's model: what each line shows, the column labels of an
// account, and the filter.
import { formatMoney } from '../format';
import { classSign } from '../ledger';
import type { RegisterLine } from '../reports';

export interface RegisterEntry {
  key: string;
  transactionId: number;
  splitId: number | null;
  kind: string | null;
  date: string;
  reference: string | null;
  payee: string | null;
  memo: string;
  counterpart: string;
  debit: number;
  credit: number;
  balance: number;
  reconciled: boolean;
  cleared: boolean;
  voided: boolean;
  generated: boolean;
}

// A register row as read for one page, with the running sum of the register
// up to and including it (from the start of the shown period).
export interface RegisterPageRow extends RegisterLine {
  running: number;
}

export function voidMemo(amount: number | null, reason: string | null): string {
  return `Void (was ${formatMoney(amount ?? 0)})${reason ? `: ${reason}` : ''}`;
}

function counterpart(row: RegisterLine, voided: boolean): string {
  if (voided) return 'VOID';
  if (row.other_count > 1) return `Split (${row.other_count} accounts)`;
  return row.other_accounts || '—';
}

export function entryOf(row: RegisterPageRow, type: string, opening: number, cleared: ReadonlySet<number>): RegisterEntry {
  const voided = row.row_key.startsWith('v');
  const sign = classSign(type);
  return {
    key: row.row_key ?? String(row.split_id),
    transactionId: row.transaction_id,
    splitId: row.split_id,
    kind: row.kind,
    date: row.date,
    reference: row.reference,
    payee: row.payee_name,
    memo: voided ? voidMemo(row.void_amount, row.void_reason) : row.split_memo || row.memo || '',
    counterpart: counterpart(row, voided),
    debit: row.amount > 0 ? row.amount : 0,
    credit: row.amount < 0 ? -row.amount : 0,
    balance: (opening + row.running) * sign,
    reconciled: Boolean(row.reconciled),
    cleared: row.split_id !== null && cleared.has(row.split_id),
    voided,
    generated: Boolean(row.generated),
  };
}

// The entries of one page, in the order given; every balance is the opening
// balance plus the register's running sum, in the account's own sign.
export function buildRegister(rows: readonly RegisterPageRow[], type: string, opening = 0, cleared: ReadonlySet<number> = new Set()) {
  return {
    entries: rows.map((row) => entryOf(row, type, opening, cleared)),
    opening: opening * classSign(type),
  };
}

export interface ColumnLabels {
  debit: string;
  credit: string;
}

export function registerLabels(type: string, subtype: string | null): ColumnLabels {
  switch (subtype) {
    case 'bank':
      return { debit: 'Deposit', credit: 'Payment' };
    case 'credit_card':
      return { debit: 'Payment', credit: 'Charge' };
    case 'receivable':
      return { debit: 'Charge', credit: 'Payment' };
    case 'payable':
      return { debit: 'Payment', credit: 'Bill' };
    default:
      return type === 'asset' || type === 'expense' ? { debit: 'Increase', credit: 'Decrease' } : { debit: 'Decrease', credit: 'Increase' };
  }
}

export type RegisterStatus = 'all' | 'reconciled' | 'cleared' | 'neither';

export interface RegisterFilter {
  search: string;
  status: RegisterStatus;
  kind: string;
  payee: string;
  datePreset: string;
  from: string;
  to: string;
}

export const DEFAULT_REGISTER_FILTER: RegisterFilter = Object.freeze({
  search: '',
  status: 'all',
  kind: 'all',
  payee: '',
  datePreset: 'all',
  from: '',
  to: '',
}) as RegisterFilter;

export function registerFilterCount(filter: RegisterFilter): number {
  return (
    (filter.status !== 'all' ? 1 : 0) +
    (filter.kind !== 'all' ? 1 : 0) +
    (filter.payee !== '' ? 1 : 0) +
    (filter.from !== '' || filter.to !== '' ? 1 : 0)
  );
}

export function registerFilterActive(filter: RegisterFilter): boolean {
  return filter.search.trim() !== '' || registerFilterCount(filter) > 0;
}
