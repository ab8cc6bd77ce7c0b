// What the Banking page shows around its line list: the bank and card
// accounts in the user's order, their balances and waiting counts, the
// search over handled lines, and the words of its messages.
import { getDatabase } from '../db';
import { countOf, formatDate } from '../format';
import { bankingHidden, bankingOrder, loadAccounts, orderByIds, type AccountRow } from '../ledger';
import { loadBankChecks, type BankCheck } from './balanceCheck';
import { newLineCountsByAccount, type LoadedBankLine, type UndoableImport } from './lineStore';
import { LEDGER_BALANCES_SQL } from './review';

export interface BankingPageData {
  accounts: AccountRow[];
  waiting: Map<number, number>;
  balances: Map<number, number>;
  checks: Map<number, BankCheck>;
  order: number[];
  hidden: number[];
  booksStart: string | null;
}

export async function loadBankingPage(): Promise<BankingPageData> {
  const db = await getDatabase();
  const [accounts, waiting, balances, checks, order, hidden, start] = await Promise.all([
    loadAccounts(),
    newLineCountsByAccount(),
    db.select<{ account_id: number; balance: number }>(LEDGER_BALANCES_SQL),
    loadBankChecks(),
    bankingOrder(),
    bankingHidden(),
    db.select<{ value: string | null }>("SELECT value FROM settings WHERE key = 'books_start'"),
  ]);
  return {
    accounts,
    waiting,
    balances: new Map(balances.map((row) => [row.account_id, row.balance])),
    checks,
    order,
    hidden,
    booksStart: start[0]?.value || null,
  };
}

// "1 line", "3 lines"; the same for any noun whose plural takes an s.
export { countOf };

export const isCashAccount = (account: Pick<AccountRow, 'subtype' | 'is_active'>) =>
  account.is_active === 1 && (account.subtype === 'bank' || account.subtype === 'credit_card');

// The strip's accounts: active bank and card accounts in the saved order
// (the rest after, in chart order). Hidden ones stay out unless they have
// waiting lines, are the one shown, or the user asked to see them.
export function stripAccounts(
  data: Pick<BankingPageData, 'accounts' | 'order' | 'hidden' | 'waiting'>,
  shownId: number | null,
  showHidden: boolean,
): { accounts: AccountRow[]; hiddenCount: number } {
  const cash = orderByIds(data.accounts.filter(isCashAccount), data.order);
  const hidden = new Set(data.hidden);
  const isOut = (a: AccountRow) => hidden.has(a.id) && (data.waiting.get(a.id) ?? 0) === 0 && a.id !== shownId;
  const hiddenCount = cash.filter(isOut).length;
  return { accounts: showHidden ? cash : cash.filter((a) => !isOut(a)), hiddenCount };
}

// The order saved after a drag: the strip's, then ids saved before that the
// strip no longer shows.
export function savedStripOrder(strip: readonly number[], previous: readonly number[]): number[] {
  const shown = new Set(strip);
  return [...strip, ...previous.filter((id) => !shown.has(id))];
}

// The second line of an account's tab.
export function accountDetail(account: AccountRow, detailLabel: string, shown: boolean, money: (cents: number) => string): string {
  const parts: string[] = [];
  if (detailLabel && detailLabel !== account.name) parts.push(detailLabel);
  if (shown && account.credit_limit) parts.push(`Limit ${money(account.credit_limit)}`);
  else {
    if (account.institution) parts.push(account.institution);
    if (account.account_last4) parts.push(`••${account.account_last4}`);
  }
  return parts.join(' · ');
}

const AMOUNT_QUERY = /^(>=|<=|>|<|\$)\s*\$?([\d,]*\.?\d*)$/;

function centsOf(text: string): number | null {
  const clean = text.replace(/,/g, '');
  if (!/^\d*\.?\d*$/.test(clean) || !/\d/.test(clean)) return null;
  return Math.round(Number(clean) * 100);
}

// The words a handled line is found by.
function searchText(line: LoadedBankLine): string {
  return [line.description, line.memo, line.check_number, line.transaction_payee, line.payee_hint, line.linked, formatDate(line.date)]
    .filter((part) => part)
    .join(' ')
    .toLowerCase();
}

// The Added and Excluded tabs' search: ">100", "<=50", "$45.10" compare the
// absolute amount; other text needs every word in the line's text, or the
// whole query read as an amount equal to the line's.
export function searchLines<L extends LoadedBankLine>(lines: readonly L[], query: string): L[] {
  const trimmed = query.trim();
  if (trimmed === '') return [...lines];
  const compare = AMOUNT_QUERY.exec(trimmed);
  const bound = compare ? centsOf(compare[2]) : null;
  if (compare && bound !== null) {
    const test: Record<string, (a: number) => boolean> = {
      '>': (a) => a > bound,
      '<': (a) => a < bound,
      '>=': (a) => a >= bound,
      '<=': (a) => a <= bound,
      $: (a) => a === bound,
    };
    return lines.filter((line) => test[compare[1]](Math.abs(line.amount)));
  }
  const words = trimmed.toLowerCase().split(/\s+/);
  const asAmount = centsOf(trimmed);
  return lines.filter((line) => {
    if (asAmount !== null && Math.abs(line.amount) === asAmount) return true;
    const text = searchText(line);
    return words.every((word) => text.includes(word));
  });
}

// Undoing the last import: the confirmation's text and the message after.
// A file of one line is common (a card's last few days): it reads "1 line".
export function undoImportText(last: UndoableImport): string {
  const kept = last.line_count - last.waiting;
  const waiting = last.waiting === 1 ? 'line' : 'lines';
  let text = `This removes the ${last.waiting} ${waiting} from ${last.file_name} that ${last.waiting === 1 ? 'is' : 'are'} still waiting for review.`;
  if (kept > 0) text += ` The ${countOf(kept, 'line')} you've already added or excluded ${kept === 1 ? 'stays as it is' : 'stay as they are'}.`;
  return `${text} Nothing else in your books changes.`;
}

export function undoneImportMessage(removed: number, kept: number): string {
  const stay = kept > 0 ? ` ${countOf(kept, 'line')} already added or excluded ${kept === 1 ? 'stays' : 'stay'}.` : '';
  return `Removed ${removed} imported ${removed === 1 ? 'line' : 'lines'}.${stay}`;
}

export function importBanner(last: UndoableImport): string {
  return `Last import: ${last.file_name} · ${formatDate(last.imported_at.slice(0, 10))} · ${countOf(last.line_count, 'line')}`;
}

// The empty list's sentence.
export function emptyListText(tab: BankingTab, accountName: string, query: string): string {
  if (tab === 'review') return `Nothing to review for ${accountName}. Import a CSV or OFX file from your bank to get started.`;
  return query.trim() ? 'No lines match.' : 'Nothing here.';
}

export type BankingTab = 'review' | 'added' | 'excluded';

// The first day of the month after the latest of the dates.
export function firstOfNextMonth(dates: readonly string[]): string {
  const latest = dates.reduce((max, d) => (d > max ? d : max), dates[0]);
  const [y, m] = latest.split('-').map(Number);
  const next = m === 12 ? [y + 1, 1] : [y, m + 1];
  return `${next[0]}-${String(next[1]).padStart(2, '0')}-01`;
}
