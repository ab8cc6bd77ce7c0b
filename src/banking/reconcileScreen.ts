// The reconcile screen's own rules, apart from its drawing: the draft kept
// per account, which lines show, automatic ticking from bank dates, the old
// payments notice, the column words and what a statement reading says
// against what the user has entered.
import { daysBetween, formatDate, formatMoney, parseMoney, periodRange, today } from '../format';
import { classSign } from '../ledger';
import type { UnclearedLine } from './reconcileData';
import type { StatementReading } from './statementText';

export interface CheckedEntry {
  splitId: number;
  transactionId: number;
  amount: number;
}

export interface ReconcileDraft {
  statementDate: string;
  dateTouched: boolean;
  endingText: string;
  checked: CheckedEntry[];
  statementPath: string | null;
  reading: StatementReading | null;
  auto: number[];
  manual: number[];
}

export interface ReconcileAccount {
  id: number;
  name: string;
  type: string;
  subtype: string | null;
  account_last4: string | null;
}

// The statement most people reconcile next: last month's.
export function defaultStatementDate(now: string = today()): string {
  return periodRange('last-month', now)?.to ?? now;
}

// Column headings, the debit column first.
export function amountColumns(account: Pick<ReconcileAccount, 'type' | 'subtype'>): [string, string] {
  switch (account.subtype) {
    case 'bank':
      return ['Deposit', 'Payment'];
    case 'credit_card':
      return ['Payment', 'Charge'];
    case 'receivable':
      return ['Charge', 'Payment'];
    case 'payable':
      return ['Payment', 'Bill'];
  }
  return classSign(account.type) === 1 ? ['Increase', 'Decrease'] : ['Decrease', 'Increase'];
}

export const isLiabilitySide = (account: Pick<ReconcileAccount, 'type'>) => classSign(account.type) === -1;

// The lines on or before the statement date are shown; the rest are counted.
export function splitByDate(lines: readonly UnclearedLine[], statementDate: string): { shown: UnclearedLine[]; later: number } {
  const shown = lines.filter((line) => line.date <= statementDate);
  return { shown, later: lines.length - shown.length };
}

export function laterLinesNote(later: number): string | null {
  if (later === 0) return null;
  return later === 1
    ? '1 uncleared transaction is dated after the statement and not shown.'
    : `${later} uncleared transactions are dated after the statement and not shown.`;
}

// Ticks restored from a draft: a saved split id still there, else an
// unticked line of the same transaction and amount (saving a transaction
// again gives its lines new ids).
export function restoreTicks(saved: readonly CheckedEntry[], lines: readonly UnclearedLine[]): Set<number> {
  const ids = new Set(lines.map((line) => line.splitId));
  const ticked = new Set<number>();
  const pending: CheckedEntry[] = [];
  for (const entry of saved) {
    if (ids.has(entry.splitId)) ticked.add(entry.splitId);
    else pending.push(entry);
  }
  for (const entry of pending) {
    const twin = lines.find((line) => !ticked.has(line.splitId) && line.transactionId === entry.transactionId && line.amount === entry.amount);
    if (twin) ticked.add(twin.splitId);
  }
  return ticked;
}

export interface Ticks {
  checked: ReadonlySet<number>;
  auto: readonly number[];
  manual: readonly number[];
}

// Automatic ticking, once the date was touched, a statement read or an
// ending balance entered: the shown lines the bank showed by the statement
// date and not toggled by hand. Answers the new ticks, or null when the
// automatic set is unchanged.
export function autoTicks(
  ticks: Ticks,
  shown: readonly UnclearedLine[],
  statementDate: string,
  active: boolean,
): { checked: Set<number>; auto: number[] } | null {
  if (!active) return null;
  const manual = new Set(ticks.manual);
  const fresh = shown
    .filter((line) => line.bankDate !== null && line.bankDate <= statementDate && !manual.has(line.splitId))
    .map((line) => line.splitId);
  const before = new Set(ticks.auto);
  if (fresh.length === before.size && fresh.every((id) => before.has(id))) return null;
  const freshSet = new Set(fresh);
  const checked = new Set(ticks.checked);
  for (const id of before) if (!freshSet.has(id) && !manual.has(id)) checked.delete(id);
  for (const id of fresh) checked.add(id);
  return { checked, auto: fresh };
}

// The shown lines that were ticked automatically and still are.
export function autoTicked(ticks: Ticks, shown: readonly UnclearedLine[]): number[] {
  const auto = new Set(ticks.auto);
  return shown.filter((line) => auto.has(line.splitId) && ticks.checked.has(line.splitId)).map((line) => line.splitId);
}

// Payments out of a bank account, unticked, more than 90 days older than the
// statement.
export function oldPaymentsNote(account: Pick<ReconcileAccount, 'subtype'>, shown: readonly UnclearedLine[], checked: ReadonlySet<number>, statementDate: string): string | null {
  if (account.subtype !== 'bank') return null;
  const old = shown.filter((line) => line.amount < 0 && !checked.has(line.splitId) && daysBetween(line.date, statementDate) > 90).length;
  if (old === 0) return null;
  const start = old === 1 ? '1 payment has' : `${old} payments have`;
  return `${start} been outstanding for more than 90 days. A check that old was probably lost or never deposited.`;
}

// What the user typed, ticked or read while an account's draft and lines
// were loading wins over the loaded values: each field changed since the
// load began keeps its new value, every other field takes the loaded one.
export function keepEditsMadeWhileLoading<T extends object>(before: T, now: T, loaded: T): T {
  const merged = { ...loaded };
  for (const key of Object.keys(loaded) as (keyof T)[]) {
    if (now[key] !== before[key]) merged[key] = now[key];
  }
  return merged;
}

// A draft that holds nothing worth keeping is deleted instead of saved.
export function isEmptyDraft(draft: ReconcileDraft): boolean {
  return draft.checked.length === 0 && draft.endingText.trim() === '' && draft.statementPath === null && !draft.dateTouched;
}

// A stored draft read back; anything malformed counts as none.
export function draftOf(data: unknown): ReconcileDraft | null {
  if (typeof data !== 'object' || data === null) return null;
  const d = data as Partial<ReconcileDraft>;
  const numbers = (list: unknown) => (Array.isArray(list) ? list.filter((n): n is number => Number.isInteger(n)) : []);
  return {
    statementDate: typeof d.statementDate === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(d.statementDate) ? d.statementDate : '',
    dateTouched: d.dateTouched === true,
    endingText: typeof d.endingText === 'string' ? d.endingText : '',
    checked: Array.isArray(d.checked)
      ? d.checked.filter((c): c is CheckedEntry => typeof c === 'object' && c !== null && Number.isInteger(c.splitId))
      : [],
    statementPath: typeof d.statementPath === 'string' && d.statementPath !== '' ? d.statementPath : null,
    reading: typeof d.reading === 'object' && d.reading !== null ? d.reading : null,
    auto: numbers(d.auto),
    manual: numbers(d.manual),
  };
}

// The account a statement's last digits name: exactly one active bank or
// card account with those digits.
export function accountOfDigits<T extends ReconcileAccount & { is_active: number }>(accounts: readonly T[], digits: string | null): T | null {
  if (!digits) return null;
  const found = accounts.filter((a) => a.is_active && (a.subtype === 'bank' || a.subtype === 'credit_card') && a.account_last4?.trim() === digits);
  return found.length === 1 ? found[0] : null;
}

export interface ReadingContext {
  account: ReconcileAccount | null;
  statementDate: string;
  ending: number | null;
  beginning: number;
  hasPast: boolean;
}

export interface ReadingBanner {
  text: string;
  warning: boolean;
}

const money = (cents: number) => formatMoney(cents, false);

// What the banner says about a statement's reading against the screen.
export function readingBanner(reading: StatementReading, screen: ReadingContext): ReadingBanner {
  if (reading.endingDate === null && reading.endingBalance === null) {
    return { text: "Couldn't find the ending date or balance; enter them from the statement.", warning: false };
  }
  const parts: string[] = [];
  if (reading.accountLast4) parts.push(`account ••${reading.accountLast4}`);
  if (reading.endingDate) parts.push(`ending ${formatDate(reading.endingDate)}`);
  if (reading.endingBalance !== null) parts.push(`balance ${money(reading.endingBalance)}`);
  const read = `Read ${parts.join(', ')}.`;

  const warnings: string[] = [];
  const own = screen.account?.account_last4?.trim();
  if (reading.accountLast4 && screen.account && own && own !== reading.accountLast4) {
    warnings.push(`It's for an account ending in ${reading.accountLast4}, but ${screen.account.name} ends in ${own}.`);
  }
  if (reading.endingDate && reading.endingDate !== screen.statementDate) {
    warnings.push(`Its ending date is ${formatDate(reading.endingDate)}; you have ${formatDate(screen.statementDate)}.`);
  }
  if (reading.endingBalance !== null && screen.ending !== null && reading.endingBalance !== screen.ending) {
    warnings.push(`Its ending balance is ${money(reading.endingBalance)}; you have ${money(screen.ending)}.`);
  }
  const beginningMatches = reading.beginningBalance !== null && reading.beginningBalance === screen.beginning;
  if (reading.beginningBalance !== null && screen.hasPast && !beginningMatches) {
    warnings.push(
      `Its beginning balance (${money(reading.beginningBalance)}) doesn't match yours (${money(screen.beginning)}). A statement may have been skipped, or a reconciled transaction changed.`,
    );
  }
  if (warnings.length > 0) return { text: `${read} ${warnings.join(' ')}`, warning: true };
  const matches = beginningMatches && screen.hasPast ? ' Its beginning balance matches your last reconciliation ✓' : '';
  return { text: `${read} Check them against the statement.${matches}`, warning: false };
}

// The ending balance as typed, in the account's own sign; null until one is.
export function endingOf(text: string): number | null {
  return text.trim() === '' ? null : parseMoney(text);
}

export function finishedMessage(account: string, statementDate: string, kept: { ok: true } | { ok: false; error: string } | null): string {
  const addition =
    kept === null
      ? ''
      : kept.ok
        ? ' The statement is kept with it.'
        : ` The statement couldn't be kept (${kept.error}); attach it from Past reconciliations.`;
  return `Reconciled ${account} through ${formatDate(statementDate)}.${addition}`;
}

// The date and ending balance a statement fills in: where the user set
// none, or always when autofilling.
export function fillFromReading<T extends Pick<ReconcileDraft, 'statementDate' | 'dateTouched' | 'endingText'>>(
  work: T,
  reading: StatementReading,
  autofill: boolean,
): T {
  const next = { ...work };
  if (reading.endingDate && (autofill || !work.dateTouched)) next.statementDate = reading.endingDate;
  if (reading.endingBalance !== null && (autofill || work.endingText.trim() === '')) next.endingText = formatMoney(reading.endingBalance, false);
  return next;
}

// The local calendar day of a stored UTC time "YYYY-MM-DD HH:MM:SS".
export function localDayOf(utc: string): string {
  const time = new Date(`${utc.replace(' ', 'T')}Z`);
  if (Number.isNaN(time.getTime())) return formatDate(utc.slice(0, 10));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(time.getMonth() + 1)}/${pad(time.getDate())}/${time.getFullYear()}`;
}
