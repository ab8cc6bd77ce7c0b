// The transactions report's grouping: the chosen accounts' lines, narrowed to
// some payees, gathered by payee, account or month, each amount read the way
// its account grows.
import { classSign } from '../ledger';
import { monthName } from './charts/chartMath';
import type { AccountLine } from './queries';

export type TransactionGroupBy = 'payee' | 'account' | 'month' | 'none';

export const TRANSACTION_GROUPS: readonly { id: TransactionGroupBy; label: string }[] = [
  { id: 'payee', label: 'Payee' },
  { id: 'account', label: 'Account' },
  { id: 'month', label: 'Month' },
  { id: 'none', label: 'Nothing' },
];

export const TRANSACTION_COLUMNS = [
  { id: 'date', label: 'Date' },
  { id: 'type', label: 'Type' },
  { id: 'reference', label: 'No.' },
  { id: 'payee', label: 'Payee' },
  { id: 'account', label: 'Account' },
  { id: 'memo', label: 'Memo' },
] as const;

export type TransactionColumn = (typeof TRANSACTION_COLUMNS)[number]['id'];

export interface ShownLine extends AccountLine {
  shown: number;
}

export interface TransactionGroup {
  key: string;
  label: string;
  other: boolean;
  amount: number;
  count: number;
  lines: ShownLine[];
}

export interface GroupedTransactions {
  groups: TransactionGroup[];
  total: number;
  count: number;
  mixedSigns: boolean;
}

function groupOf(line: AccountLine, groupBy: TransactionGroupBy): { key: string; label: string; other: boolean } {
  if (groupBy === 'payee') {
    if (line.payee_id === null) return { key: 'none', label: 'No payee', other: true };
    return { key: `p${line.payee_id}`, label: line.payee ?? `Payee #${line.payee_id}`, other: false };
  }
  if (groupBy === 'account') return { key: `a${line.account_id}`, label: line.account, other: false };
  if (groupBy === 'month') {
    const month = line.date.slice(0, 7);
    return { key: month, label: `${monthName(month, 'long')} ${month.slice(0, 4)}`, other: false };
  }
  return { key: 'all', label: '', other: false };
}

export function groupTransactions(lines: readonly AccountLine[], groupBy: TransactionGroupBy, payeeIds: readonly number[]): GroupedTransactions {
  const payees = new Set(payeeIds);
  const groups = new Map<string, TransactionGroup>();
  let total = 0;
  let count = 0;
  let positive = false;
  let negative = false;
  for (const line of lines) {
    if (payees.size > 0 && (line.payee_id === null || !payees.has(line.payee_id))) continue;
    const shown = line.amount * classSign(line.account_type);
    const { key, label, other } = groupOf(line, groupBy);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { key, label, other, amount: 0, count: 0, lines: [] }));
    group.amount += shown;
    group.count += 1;
    group.lines.push({ ...line, shown });
    total += shown;
    count += 1;
    if (classSign(line.account_type) > 0) positive = true;
    else negative = true;
  }
  const ordered = [...groups.values()].sort(
    groupBy === 'month'
      ? (a, b) => a.key.localeCompare(b.key)
      : (a, b) => Number(a.other) - Number(b.other) || b.amount - a.amount || a.label.localeCompare(b.label),
  );
  return { groups: ordered, total, count, mixedSigns: positive && negative };
}

// "a", "a and b", "a, b, and c", or "<n> <noun>".
export function listNames(names: readonly string[], noun: string): string {
  if (names.length <= 2) return names.join(' and ');
  if (names.length === 3) return `${names[0]}, ${names[1]}, and ${names[2]}`;
  return `${names.length} ${noun}`;
}

export const MIXED_SIGNS_NOTE = 'Amounts read the way each account grows: debits for assets and expenses, credits for the rest.';

export function totalsFootnote(accounts: readonly string[], payees: readonly string[]): string {
  const only = `Only ${listNames(accounts, 'accounts')}`;
  return payees.length > 0 ? `${only}, for ${listNames(payees, 'payees')}.` : `${only}.`;
}

export function transactionsTitle(accountNames: readonly string[], groupBy: TransactionGroupBy): string {
  const base = accountNames.length === 1 ? accountNames[0] : 'Transactions';
  if (groupBy === 'none') return base;
  return `${base} by ${groupBy}`;
}
