// The bank's own balance against the books, on each account of the Banking
// screen. Once an account was reconciled, the difference is explained as
// far as it can be by entries the bank has not shown yet.
import { formatDate, formatMoney } from '../format';
import { getDatabase } from '../db';
import { RECORD_BANK_BALANCE_SQL } from '../ledger';
import { loadMatchData, waitingInBooks } from './inBooks';
import { kindLabel } from './ledgerLink';
import type { DatedAmount } from './types';

export interface OutstandingItem {
  date: string;
  label: string;
  amount: number;
}

export interface BankCheck {
  bank: number;
  asOf: string;
  books: number;
  reconciled: boolean;
  outstanding: OutstandingItem[];
}

// Keeps the account's newest bank balance: one of an earlier date is
// ignored, one of the same date replaces it.
export async function recordBankBalance(accountId: number, balance: DatedAmount, source: 'file' | 'download'): Promise<void> {
  const db = await getDatabase();
  await db.execute(RECORD_BANK_BALANCE_SQL, [accountId, balance.amount, balance.date, source]);
}

export const BOOKS_WITH_WAITING_SQL = `SELECT
  (SELECT COALESCE(SUM(s.amount), 0) FROM splits s JOIN transactions t ON t.id = s.transaction_id
    WHERE s.account_id = $1 AND t.date <= $2)
  + (SELECT COALESCE(SUM(amount), 0) FROM bank_lines WHERE account_id = $1 AND status = 'new' AND date <= $2) AS books`;

// The sum of the waiting lines dated on or before the date that are already
// in the books (to be matched or merged, not added): the SQL sums above
// count them a second time.
async function waitingInBooksThrough(accountId: number, date: string): Promise<number> {
  const lines = waitingInBooks(await loadMatchData(accountId));
  return lines.reduce((sum, line) => (line.date <= date ? sum + line.amount : sum), 0);
}

// What the books will show on the date once the waiting lines are added; a
// line that matches or repeats a recorded transaction counts once.
export async function booksBalanceWithWaiting(accountId: number, date: string): Promise<number> {
  const db = await getDatabase();
  const [[row], counted] = await Promise.all([
    db.select<{ books: number }>(BOOKS_WITH_WAITING_SQL, [accountId, date]),
    waitingInBooksThrough(accountId, date),
  ]);
  return (row?.books ?? 0) - counted;
}

// Per account with a bank balance: the books on that date, whether the
// account was ever reconciled and, for reconciled ones, the transactions up
// to that date with uncleared lines that no bank line has confirmed.
export const BANK_CHECKS_SQL = `SELECT bb.account_id, bb.amount AS bank, bb.as_of,
       (SELECT COALESCE(SUM(s.amount), 0) FROM splits s JOIN transactions t ON t.id = s.transaction_id
         WHERE s.account_id = bb.account_id AND t.date <= bb.as_of)
       + (SELECT COALESCE(SUM(l.amount), 0) FROM bank_lines l
           WHERE l.account_id = bb.account_id AND l.status = 'new' AND l.date <= bb.as_of) AS books,
       EXISTS (SELECT 1 FROM reconciliations r WHERE r.account_id = bb.account_id) AS reconciled
  FROM bank_balances bb`;

export const OUTSTANDING_SQL = `SELECT s.account_id, t.date, t.id, t.kind, t.reference, p.name AS payee, SUM(s.amount) AS amount
  FROM bank_balances bb
  JOIN splits s ON s.account_id = bb.account_id AND s.reconciliation_id IS NULL
  JOIN transactions t ON t.id = s.transaction_id AND t.date <= bb.as_of
  LEFT JOIN payees p ON p.id = t.payee_id
 WHERE EXISTS (SELECT 1 FROM reconciliations r WHERE r.account_id = bb.account_id)
   AND NOT EXISTS (SELECT 1 FROM bank_lines b WHERE b.transaction_id = t.id AND b.account_id = bb.account_id)
   AND NOT EXISTS (SELECT 1 FROM bank_line_matches m JOIN bank_lines b ON b.id = m.bank_line_id
                    WHERE m.transaction_id = t.id AND b.account_id = bb.account_id)
 GROUP BY s.account_id, t.id
HAVING SUM(s.amount) <> 0
 ORDER BY t.date, t.id`;

export async function loadBankChecks(): Promise<Map<number, BankCheck>> {
  const db = await getDatabase();
  const checks = new Map<number, BankCheck>();
  const rows = await db.select<{ account_id: number; bank: number; as_of: string; books: number; reconciled: number }>(BANK_CHECKS_SQL);
  const counted = await Promise.all(rows.map((row) => waitingInBooksThrough(row.account_id, row.as_of)));
  rows.forEach((row, k) =>
    checks.set(row.account_id, { bank: row.bank, asOf: row.as_of, books: row.books - counted[k], reconciled: row.reconciled === 1, outstanding: [] }),
  );
  const items = await db.select<{ account_id: number; date: string; kind: string; reference: string | null; payee: string | null; amount: number }>(
    OUTSTANDING_SQL,
  );
  for (const item of items) {
    const label = [item.payee ?? kindLabel(item.kind), item.reference].filter((part) => part).join(' ');
    checks.get(item.account_id)?.outstanding.push({ date: item.date, label, amount: item.amount });
  }
  return checks;
}

// The outstanding items that best explain the difference between books and
// bank (target = books − bank): the subset whose sum is closest to it,
// strictly closer than nothing, fewer items on a tie. Beyond 16 items only
// all or none is weighed.
export function waitingSubset(items: readonly OutstandingItem[], target: number): OutstandingItem[] {
  if (target === 0) return [];
  if (items.length > 16) {
    const total = items.reduce((s, i) => s + i.amount, 0);
    return Math.abs(target - total) < Math.abs(target) ? [...items] : [];
  }
  const sums = new Array<number>(1 << items.length).fill(0);
  let best = 0;
  let bestDistance = Math.abs(target);
  let bestSize = 0;
  for (let mask = 1; mask < sums.length; mask++) {
    const low = mask & -mask;
    sums[mask] = sums[mask ^ low] + items[31 - Math.clz32(low)].amount;
    const distance = Math.abs(target - sums[mask]);
    if (distance > bestDistance) continue;
    let size = 0;
    for (let m = mask; m; m &= m - 1) size++;
    if (distance < bestDistance || (best !== 0 && size < bestSize)) [best, bestDistance, bestSize] = [mask, distance, size];
  }
  return items.filter((_, k) => best & (1 << k));
}

export interface BankCheckState {
  state: 'ok' | 'off' | 'unknown';
  waiting: OutstandingItem[];
  unseen: number;
  off: number;
}

export function bankCheckState(check: BankCheck): BankCheckState {
  const waiting = waitingSubset(check.outstanding, check.books - check.bank);
  const unseen = waiting.reduce((s, i) => s + i.amount, 0);
  const off = check.books - unseen - check.bank;
  return { state: !check.reconciled ? 'unknown' : off === 0 ? 'ok' : 'off', waiting, unseen, off };
}

// The hover text of an account's bank figure. A liability's amounts are
// shown as owed.
export function bankCheckHover(check: BankCheck, result: BankCheckState): string {
  if (result.state === 'unknown')
    return `The bank said ${formatMoney(check.bank, false)} on ${formatDate(check.asOf)}. Your books (${formatMoney(check.books, false)}) can differ: they include entries the bank may not have processed yet. Reconcile this account once and Wendrosil will start checking it against the bank.`;
  if (result.state === 'ok') return 'Matches the bank. Click for details.';
  return `Books are ${formatMoney(Math.abs(result.off))} ${result.off > 0 ? 'higher' : 'lower'} than the bank. Click for details.`;
}

// "Books are higher: …" or "Books are lower: …" for the details dialog.
export function offAdvice(off: number): string {
  return off > 0
    ? 'Books are higher: a payment may be missing, or a deposit doubled or on the wrong date.'
    : 'Books are lower: a deposit may be missing, or a payment doubled or on the wrong date.';
}
