// The year so far, month by month: a Profit and Loss by Month report read
// into lines per account, checked against the one-total-per-account opening
// entry a trial balance brought over, and turned into one opening entry per
// month with the same totals.
import { AccountIndex } from '../banking';
import { MONTH_ABBREVIATIONS, MONTH_NAMES, parseMoney } from '../format';
import type { AccountRow, TransactionInput } from '../ledger';
import { findHeaderRow } from './headers';

export interface PlMonth {
  key: string; // YYYY-MM
  end: string; // ISO date of its last day (or of a partial month's end)
  column: number;
}

export interface PlLine {
  name: string;
  amounts: number[]; // cents per month, in the report's signs
}

export interface PlannedPlLine extends PlLine {
  accountId: number | null;
  // Other lines of the file that went to the same account, added in.
  combined?: string[];
}

const MONTH_WORD = '(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\\.?';
const MONTH_CELL = new RegExp(
  `^${MONTH_WORD}\\s*(?:(\\d{1,2})\\s*[-–—]\\s*(?:${MONTH_WORD}\\s*)?(\\d{1,2})\\s*,?)?\\s*,?\\s*(\\d{4})$`,
  'i',
);
const MONTH_KEYS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

const pad = (n: number) => String(n).padStart(2, '0');
const lastDayOf = (year: number, month: number) => new Date(year, month, 0).getDate();

// A column heading that names a month: Jan 2025, January 2025, Jan 1-15, 2025.
export function readMonthCell(text: string): Omit<PlMonth, 'column'> | null {
  const found = MONTH_CELL.exec(text.trim());
  if (!found) return null;
  const month = MONTH_KEYS.indexOf(found[1].toLowerCase()) + 1;
  const year = Number(found[5]);
  const last = lastDayOf(year, month);
  const end = found[4] ? Math.min(Number(found[4]), last) : last;
  return { key: `${year}-${pad(month)}`, end: `${year}-${pad(month)}-${pad(end)}` };
}

const SUBTOTAL = /^(gross profit|net (operating |other )?(income|loss|revenue|earnings)|net profit)$/i;

export function parsePlByMonth(rows: readonly (readonly string[])[]): { months: PlMonth[]; lines: PlLine[]; missingColumns: boolean } {
  const header = findHeaderRow(rows, (row) => {
    const months = row.flatMap((cell, column) => {
      const month = readMonthCell(cell);
      return month ? [{ ...month, column }] : [];
    });
    return months.length > 0 ? months : null;
  });
  if (!header) return { months: [], lines: [], missingColumns: true };
  const months = header.found;
  const lines: PlLine[] = [];
  for (const row of rows.slice(header.at + 1)) {
    const name = (row[0] ?? '').trim();
    if (name === '' || /^total\b/i.test(name) || SUBTOTAL.test(name)) continue;
    const amounts = months.map((m) => parseMoney((row[m.column] ?? '').trim()) ?? 0);
    if (amounts.every((amount) => amount === 0)) continue;
    lines.push({ name, amounts });
  }
  return { months, lines, missingColumns: false };
}

type ResultAccount = Pick<AccountRow, 'id' | 'name' | 'type' | 'code' | 'subtype' | 'account_last4' | 'is_active'>;

const isResultAccount = (a: Pick<AccountRow, 'type'>) => a.type === 'income' || a.type === 'expense';
const CODED_NAME = /^(\S*\d\S*)\s[-–—]\s(.+)$/;

// Two lines month by month as one, remembering which lines were added in.
const addedTogether = (into: PlannedPlLine, line: PlLine & { combined?: string[] }): PlannedPlLine => ({
  ...into,
  amounts: into.amounts.map((amount, i) => amount + (line.amounts[i] ?? 0)),
  combined: [...(into.combined ?? []), line.name, ...(line.combined ?? [])],
});

// The income or expense account each line names: by its full name first
// (a short name only when it names one account, so "Utilities:Gas" and
// "Vehicle Expenses:Gas" stay apart), then a coded name (4000 - Sales).
// Lines reaching the same account are added together month by month, and
// say so.
export function matchPlLines(lines: readonly PlLine[], accounts: readonly ResultAccount[]): PlannedPlLine[] {
  const results = accounts.filter(isResultAccount);
  const index = new AccountIndex(results);
  const byCode = new Map(results.filter((a) => a.code).map((a) => [a.code!, a.id]));
  const accountOf = (name: string): number | null => {
    const found = index.fromHint(name, null);
    if (found !== null) return found;
    const coded = CODED_NAME.exec(name.slice(name.lastIndexOf(':') + 1).trim());
    return coded ? (byCode.get(coded[1]) ?? index.fromHint(coded[2], null)) : null;
  };
  const planned: PlannedPlLine[] = [];
  const byAccount = new Map<number, PlannedPlLine>();
  for (const line of lines) {
    const accountId = accountOf(line.name);
    const same = accountId === null ? undefined : byAccount.get(accountId);
    if (same) {
      Object.assign(same, addedTogether(same, line));
      continue;
    }
    const entry = { ...line, amounts: [...line.amounts], accountId };
    planned.push(entry);
    if (accountId !== null) byAccount.set(accountId, entry);
  }
  return planned;
}

// Choosing an account for an unmatched line merges it into the line that
// already has that account, or gives it the account.
export function assignPlLine(lines: readonly PlannedPlLine[], index: number, accountId: number): PlannedPlLine[] {
  const target = lines.findIndex((line, i) => i !== index && line.accountId === accountId);
  if (target < 0) return lines.map((line, i) => (i === index ? { ...line, accountId } : line));
  const merged = addedTogether(lines[target], lines[index]);
  return lines.flatMap((line, i) => (i === index ? [] : i === target ? [merged] : [line]));
}

// Income shows as positive on the report; the books hold it as a credit.
function signed(amount: number, account: Pick<AccountRow, 'type'> | undefined): number {
  return account?.type === 'income' ? -amount : amount;
}

export interface PlDifference {
  account: string;
  opening: number;
  file: number;
}

export function compareWithYearSoFar(
  lines: readonly PlannedPlLine[],
  accounts: readonly Pick<AccountRow, 'id' | 'name' | 'type'>[],
  openingTotals: ReadonlyMap<number, number>,
): PlDifference[] {
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const fileTotals = new Map<number, number>();
  for (const line of lines) {
    if (line.accountId === null) continue;
    const total = line.amounts.reduce((sum, amount) => sum + signed(amount, byId.get(line.accountId!)), 0);
    fileTotals.set(line.accountId, (fileTotals.get(line.accountId) ?? 0) + total);
  }
  const ids = new Set([...fileTotals.keys(), ...openingTotals.keys()]);
  const differences: PlDifference[] = [];
  for (const id of ids) {
    const opening = openingTotals.get(id) ?? 0;
    const file = fileTotals.get(id) ?? 0;
    if (opening !== file) differences.push({ account: byId.get(id)?.name ?? `Account #${id}`, opening, file });
  }
  return differences.sort((a, b) => a.account.localeCompare(b.account));
}

export function monthFullLabel(key: string): string {
  const [year, month] = key.split('-').map(Number);
  return `${MONTH_NAMES[month - 1]} ${year}`;
}

export function monthShortLabel(key: string): string {
  const [year, month] = key.split('-').map(Number);
  return `${MONTH_ABBREVIATIONS[month - 1]} ${year}`;
}

// One journal entry per month dated its last day, balanced on the equity
// account; a month with fewer than two lines gives none.
export function monthlyOpeningEntries(
  months: readonly PlMonth[],
  lines: readonly PlannedPlLine[],
  accounts: readonly Pick<AccountRow, 'id' | 'type'>[],
  equityId: number,
): TransactionInput[] {
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const entries: TransactionInput[] = [];
  months.forEach((month, m) => {
    const splits = lines.flatMap((line) => {
      const amount = line.accountId === null ? 0 : signed(line.amounts[m] ?? 0, byId.get(line.accountId));
      return amount === 0 ? [] : [{ accountId: line.accountId!, amount }];
    });
    const sum = splits.reduce((total, split) => total + split.amount, 0);
    if (sum !== 0) splits.push({ accountId: equityId, amount: -sum });
    if (splits.length < 2) return;
    entries.push({ kind: 'journal', date: month.end, payeeId: null, memo: `Opening balance: ${monthFullLabel(month.key)} results`, splits });
  });
  return entries;
}

export function splitResultText(count: number, first: string, last: string, asOf: string): string {
  return `Split the year so far into ${count} month${count === 1 ? '' : 's'}, ${first} to ${last}. Balances on ${asOf} are the same.`;
}
