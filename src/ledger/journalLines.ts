// Journal form lines and what they mean: parsing them into balanced splits,
// the balancing suggestion, the reversal, journal numbers, the plain-words
// effects of an entry, and the sums of a reconciliation.
import { formatMoney, parseMoney } from '../format';
import type { SplitInput, TransactionHeading, TransactionInput } from './types';
import {
  CLASS_MEANINGS,
  classSign,
  SUBTYPE_MEANINGS,
  trackingTags,
  type AccountType,
  type TrackingTags,
} from './vocabulary';

export interface JournalLine extends TrackingTags {
  accountId: number | null;
  debit: string;
  credit: string;
  memo: string;
}

export interface JournalCheck {
  splits: SplitInput[];
  totalDebit: number;
  totalCredit: number;
  difference: number;
  lineErrors: (string | null)[];
  canPost: boolean;
}

export function isBlankJournalLine(line: JournalLine): boolean {
  return line.accountId === null && line.debit.trim() === '' && line.credit.trim() === '' && line.memo.trim() === '';
}

const readAmount = (text: string): number | null => (text.trim() === '' ? 0 : parseMoney(text));

function lineError(debit: number | null, credit: number | null, line: JournalLine): string | null {
  if (debit === null || credit === null) return 'Enter a valid amount.';
  if (debit < 0 || credit < 0) return 'Amounts must be positive.';
  if (line.debit.trim() !== '' && line.credit.trim() !== '') return 'Use either debit or credit, not both.';
  if (debit === 0 && credit === 0) return 'Enter an amount.';
  if (line.accountId === null) return 'Choose an account.';
  return null;
}

export function checkJournalLines(lines: readonly JournalLine[]): JournalCheck {
  const splits: SplitInput[] = [];
  const lineErrors: (string | null)[] = [];
  let totalDebit = 0;
  let totalCredit = 0;
  for (const line of lines) {
    if (isBlankJournalLine(line)) {
      lineErrors.push(null);
      continue;
    }
    const debit = readAmount(line.debit);
    const credit = readAmount(line.credit);
    // Readable amounts count in the totals even on a line with an error, so
    // the footer shows what the user typed.
    if (debit !== null && debit !== 0) totalDebit += debit;
    if (credit !== null && credit !== 0) totalCredit += credit;
    const error = lineError(debit, credit, line);
    lineErrors.push(error);
    if (error === null && line.accountId !== null) {
      const memo = line.memo.trim();
      splits.push({
        accountId: line.accountId,
        amount: debit !== 0 ? debit! : -credit!,
        ...(memo ? { memo } : {}),
        ...trackingTags(line),
      });
    }
  }
  const difference = totalDebit - totalCredit;
  const canPost =
    splits.length >= 2 && difference === 0 && totalDebit > 0 && lineErrors.every((error) => error === null);
  return { splits, totalDebit, totalCredit, difference, lineErrors, canPost };
}

export function blankJournalLine(): JournalLine {
  return { accountId: null, debit: '', credit: '', memo: '' };
}

export function journalLinesOf(txn: Pick<TransactionInput, 'splits'>): JournalLine[] {
  return txn.splits
    .filter((split) => split.amount !== 0)
    .map((split) => ({
      accountId: split.accountId,
      debit: split.amount > 0 ? formatMoney(split.amount, false) : '',
      credit: split.amount < 0 ? formatMoney(-split.amount, false) : '',
      memo: split.memo ?? '',
      ...trackingTags(split),
    }));
}

export interface EffectAccount {
  id: number;
  name: string;
  type: string;
  subtype?: string | null;
}

export interface EntryEffect {
  index: number;
  accountName: string;
  direction: 'increase' | 'decrease';
  amount: number;
  meaning: string;
  impact: 'good' | 'bad';
  side: 'debit' | 'credit';
}

export function explainEntry(
  lines: readonly Pick<JournalLine, 'accountId' | 'debit' | 'credit'>[],
  accounts: readonly EffectAccount[],
): EntryEffect[] {
  const effects: EntryEffect[] = [];
  lines.forEach((line, index) => {
    const account = accounts.find((a) => a.id === line.accountId);
    if (!account) return;
    const debit = readAmount(line.debit);
    const credit = readAmount(line.credit);
    if (debit === null || credit === null || debit < 0 || credit < 0) return;
    if ((debit > 0) === (credit > 0)) return;
    const isDebit = debit > 0;
    const debitRaises = account.type === 'asset' || account.type === 'expense';
    const direction = isDebit === debitRaises ? 'increase' : 'decrease';
    const meanings = SUBTYPE_MEANINGS[account.subtype ?? ''] ?? CLASS_MEANINGS[account.type as AccountType];
    const goodWhenUp = account.type === 'asset' || account.type === 'income' || account.type === 'equity';
    effects.push({
      index,
      accountName: account.name,
      direction,
      amount: isDebit ? debit : credit,
      meaning: meanings ? meanings[direction] : '',
      impact: (direction === 'increase') === goodWhenUp ? 'good' : 'bad',
      side: isDebit ? 'debit' : 'credit',
    });
  });
  return effects;
}

// What would balance the entry on the line at index: nothing when that line
// already has an amount or the others balance.
export function suggestBalancingAmount(
  lines: readonly Pick<JournalLine, 'debit' | 'credit'>[],
  index: number,
): { debit: string } | { credit: string } | null {
  const line = lines[index];
  if (!line || line.debit.trim() !== '' || line.credit.trim() !== '') return null;
  let sum = 0;
  lines.forEach((other, i) => {
    if (i === index) return;
    sum += (readAmount(other.debit) ?? 0) - (readAmount(other.credit) ?? 0);
  });
  if (sum === 0) return null;
  const text = formatMoney(Math.abs(sum), false);
  return sum > 0 ? { credit: text } : { debit: text };
}

// The calendar day after an ISO date, rolling over month and year ends.
export function nextDay(date: string): string {
  const [y, m, d] = date.split('-').map(Number);
  const next = new Date(0);
  next.setUTCFullYear(y, m - 1, d + 1);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(next.getUTCFullYear()).padStart(4, '0')}-${pad(next.getUTCMonth() + 1)}-${pad(next.getUTCDate())}`;
}

export function reverseSplits(splits: readonly SplitInput[]): SplitInput[] {
  return splits.map((split) => ({ ...split, amount: -split.amount }));
}

// The prefix of a user's journal numbers on a day: "Ann 250304-".
export function referencePrefix(name: string, date: string): string {
  const first = name.trim().split(/\s+/)[0] ?? '';
  const [y, m, d] = date.split('-');
  return `${first ? `${first} ` : ''}${(y ?? '').slice(-2)}${m ?? ''}${d ?? ''}-`;
}

export function nextReference(name: string, date: string, existing: readonly string[]): string {
  const prefix = referencePrefix(name, date);
  let largest = 0;
  for (const reference of existing) {
    if (!reference.startsWith(prefix)) continue;
    const rest = reference.slice(prefix.length);
    if (/^\d+$/.test(rest)) largest = Math.max(largest, Number(rest));
  }
  return `${prefix}${largest + 1}`;
}

export interface JournalListRow {
  transaction_id: number;
  kind: string;
  payee: string | null;
  date: string;
  reference: string | null;
  memo: string | null;
  split_id: number;
  account_code: string | null;
  account_name: string;
  amount: number;
  split_memo: string | null;
}

export interface JournalListLine {
  id: number;
  accountCode: string | null;
  accountName: string;
  debit: number;
  credit: number;
  memo: string | null;
}

export interface JournalListEntry extends TransactionHeading {
  lines: JournalListLine[];
}

// Rows ordered by transaction become one entry per run of one transaction.
export function groupJournalRows(rows: readonly JournalListRow[]): JournalListEntry[] {
  const entries: JournalListEntry[] = [];
  for (const row of rows) {
    let entry = entries[entries.length - 1];
    if (!entry || entry.id !== row.transaction_id) {
      entry = {
        id: row.transaction_id,
        kind: row.kind,
        payee: row.payee,
        date: row.date,
        reference: row.reference,
        memo: row.memo,
        lines: [],
      };
      entries.push(entry);
    }
    entry.lines.push({
      id: row.split_id,
      accountCode: row.account_code,
      accountName: row.account_name,
      debit: row.amount > 0 ? row.amount : 0,
      credit: row.amount < 0 ? -row.amount : 0,
      memo: row.split_memo,
    });
  }
  return entries;
}

export interface ReconcileSums {
  beginning: number;
  clearedIn: number;
  clearedOut: number;
  cleared: number;
  ending: number;
  difference: number;
}

export function reconcileSums(
  type: string,
  beginning: number,
  clearedAmounts: readonly number[],
  ending: number,
): ReconcileSums {
  const sign = classSign(type);
  const start = beginning * sign;
  let clearedIn = 0;
  let clearedOut = 0;
  for (const amount of clearedAmounts) {
    const own = amount * sign;
    if (own >= 0) clearedIn += own;
    else clearedOut += -own;
  }
  const cleared = start + clearedIn - clearedOut;
  return { beginning: start, clearedIn, clearedOut, cleared, ending, difference: ending - cleared };
}
