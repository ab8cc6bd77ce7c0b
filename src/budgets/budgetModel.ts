// Budget months and grids, the ways to fill them, the reading of a budget
// from another application's spreadsheet, and prorating a budget over a
// range of days. Months are "YYYY-MM"; amounts whole cents in the account's
// natural sign (income earned and expenses spent both positive).
import { MONTH_ABBREVIATIONS } from '../format';
import { centsForCsv, type CsvValue } from '../ui';

export interface BudgetLine {
  accountId: number;
  month: string;
  amount: number;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function addMonths(month: string, n: number): string {
  const [y, m] = month.split('-').map(Number);
  const index = y * 12 + (m - 1) + n;
  return `${String(Math.floor(index / 12)).padStart(4, '0')}-${pad2((index % 12) + 1)}`;
}

export function budgetMonths(start: string): string[] {
  return Array.from({ length: 12 }, (_, i) => addMonths(start, i));
}

export function monthShort(month: string): string {
  return MONTH_ABBREVIATIONS[Number(month.slice(5, 7)) - 1];
}

// A year starting in January is named by its year, others by the year of
// their last month: a year starting 2026-07 is FY 2027.
export function fiscalYearLabel(start: string): string {
  return start.endsWith('-01') ? start.slice(0, 4) : `FY ${addMonths(start, 11).slice(0, 4)}`;
}

// The start of the fiscal year that holds the day.
export function fiscalStartMonth(date: string, startMonth: number): string {
  const year = Number(date.slice(0, 4));
  const month = Number(date.slice(5, 7));
  return `${month >= startMonth ? year : year - 1}-${pad2(startMonth)}`;
}

const lastDayOf = (month: string) => {
  const [y, m] = month.split('-').map(Number);
  return `${month}-${pad2(new Date(Date.UTC(y, m, 0)).getUTCDate())}`;
};

export function yearRange(start: string): { from: string; to: string } {
  return { from: `${start}-01`, to: lastDayOf(addMonths(start, 11)) };
}

export type Grid = Map<number, number[]>;

export function linesToGrid(start: string, lines: readonly BudgetLine[]): Grid {
  const months = budgetMonths(start);
  const grid: Grid = new Map();
  for (const line of lines) {
    const index = months.indexOf(line.month);
    if (index < 0) continue;
    const row = grid.get(line.accountId) ?? Array.from({ length: 12 }, () => 0);
    row[index] += line.amount;
    grid.set(line.accountId, row);
  }
  return grid;
}

export function gridToLines(start: string, grid: Grid): BudgetLine[] {
  const months = budgetMonths(start);
  const lines: BudgetLine[] = [];
  for (const [accountId, amounts] of grid) {
    amounts.forEach((amount, i) => amount !== 0 && lines.push({ accountId, month: months[i], amount }));
  }
  return lines;
}

// Twelve whole-cent parts of a yearly amount; the first months take the
// leftover cents.
export function spreadYearly(amount: number): number[] {
  const sign = amount < 0 ? -1 : 1;
  const whole = Math.abs(amount);
  const base = Math.floor(whole / 12);
  const extra = whole % 12;
  return Array.from({ length: 12 }, (_, i) => sign * (base + (i < extra ? 1 : 0)) || 0);
}

export function adjustByPercent(amounts: readonly number[], percent: number): number[] {
  return amounts.map((amount) => Math.round(amount * (1 + percent / 100)) || 0);
}

// The n-th month of one year becomes the n-th month of the other.
export function shiftYear(lines: readonly BudgetLine[], fromStart: string, toStart: string): BudgetLine[] {
  const from = budgetMonths(fromStart);
  const to = budgetMonths(toStart);
  return lines.filter((l) => from.includes(l.month)).map((l) => ({ ...l, month: to[from.indexOf(l.month)] }));
}

// Monthly actuals in natural sign (income negated) as a grid.
export function actualsToGrid(start: string, rows: readonly { account_id: number; type: string; month: string; balance: number }[]): Grid {
  return linesToGrid(
    start,
    rows.map((r) => ({ accountId: r.account_id, month: r.month, amount: r.type === 'income' ? -r.balance : r.balance })),
  );
}

// --- reading a spreadsheet ---------------------------------------------------

const MONTH_WORD = /^(?:(\d{1,2}) )?([a-z]{3,9})\.?[\s,'-]*(\d{2}|\d{4})$/;

export function parseMonthHeading(text: string): string | null {
  const cleaned = text.trim().toLowerCase().replace(/ +/g, ' ');
  let year: number;
  let month: number;
  let match = /^(\d{4})-(\d{1,2})(?:-\d{1,2})?$/.exec(cleaned);
  if (match) {
    year = Number(match[1]);
    month = Number(match[2]);
  } else if ((match = /^(\d{1,2})\/(\d{4})$/.exec(cleaned))) {
    month = Number(match[1]);
    year = Number(match[2]);
  } else if ((match = MONTH_WORD.exec(cleaned))) {
    const index = MONTH_ABBREVIATIONS.findIndex((abbreviation) => match?.[2].startsWith(abbreviation.toLowerCase()));
    if (index < 0) return null;
    month = index + 1;
    year = match[3].length === 2 ? 2000 + Number(match[3]) : Number(match[3]);
  } else {
    return null;
  }
  if (month < 1 || month > 12 || year < 1900 || year > 2200) return null;
  return `${year}-${pad2(month)}`;
}

export interface SheetRow {
  account: string;
  amounts: number[];
}

export const NO_MONTH_HEADINGS = 'Couldn\'t find a row of month headings (like Jan 2027, Feb 2027…).';
export const NO_AMOUNTS = 'No accounts with amounts were found under the month headings.';

const SKIPPED_NAME = /^(total|net|gross)\b/i;

export function parseBudgetSheet(rows: readonly (readonly string[])[], parseMoney: (text: string) => number | null): { start: string; rows: SheetRow[] } {
  const headingIndex = rows.findIndex((row) => row.filter((cell) => parseMonthHeading(cell ?? '') !== null).length >= 2);
  if (headingIndex < 0) throw new Error(NO_MONTH_HEADINGS);
  const heading = rows[headingIndex].map((cell) => parseMonthHeading(cell ?? ''));
  const firstColumn = heading.findIndex((month) => month !== null);
  const start = heading[firstColumn] as string;
  const months = budgetMonths(start);
  const columns = heading.map((month) => (month === null ? -1 : months.indexOf(month)));
  const found: SheetRow[] = [];
  for (const row of rows.slice(headingIndex + 1)) {
    const account = [...row.slice(0, firstColumn)].reverse().find((cell) => (cell ?? '').trim() !== '')?.trim() ?? '';
    if (!account || SKIPPED_NAME.test(account)) continue;
    const amounts = Array.from({ length: 12 }, () => 0);
    let counted = false;
    columns.forEach((index, column) => {
      if (index < 0) return;
      const text = (row[column] ?? '').trim();
      if (!text) return;
      const cents = parseMoney(text);
      if (cents === null) return;
      amounts[index] += cents;
      counted = true;
    });
    if (counted) found.push({ account, amounts });
  }
  if (found.length === 0) throw new Error(NO_AMOUNTS);
  return { start, rows: found };
}

interface MatchAccount {
  id: number;
  code: string | null;
  name: string;
  type: string;
}

const squeeze = (text: string) => text.trim().toLowerCase().replace(/\s+/g, ' ');

// The income or expense account a spreadsheet row names: by its whole name,
// the last part of a "Parent:Child" name, a code followed by a name, or a
// code alone.
export function matchBudgetAccount(name: string, accounts: readonly MatchAccount[]): number | null {
  const candidates = accounts.filter((a) => a.type === 'income' || a.type === 'expense');
  const byName = (text: string) => candidates.find((a) => squeeze(a.name) === squeeze(text))?.id ?? null;
  const byCode = (code: string) => candidates.find((a) => a.code !== null && squeeze(a.code) === squeeze(code))?.id ?? null;
  const whole = byName(name);
  if (whole !== null) return whole;
  const last = name.split(':').at(-1) ?? '';
  if (last !== name) {
    const part = byName(last);
    if (part !== null) return part;
  }
  const coded = /^\s*(\S+)\s*[-–·]?\s+(.+)$/.exec(name);
  if (coded) {
    const found = byCode(coded[1]) ?? byName(coded[2]);
    if (found !== null) return found;
  }
  if (/^\S+$/.test(name.trim())) return byCode(name);
  return null;
}

// --- budget versus actual ---------------------------------------------------------

export type BudgetPeriodChoice = 'year' | 'year-to-date' | 'year-to-last-month' | 'custom';

export function budgetRange(start: string, choice: BudgetPeriodChoice, today: string): { from: string; to: string } {
  const year = yearRange(start);
  if (choice === 'year' || choice === 'custom') return year;
  const end = choice === 'year-to-date' ? today : lastDayOf(addMonths(today.slice(0, 7), -1));
  const to = end > year.to ? year.to : end;
  return to < year.from ? year : { from: year.from, to };
}

const daysIn = (month: string) => Number(lastDayOf(month).slice(8));

const dayNumber = (date: string) => Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) / 86_400_000;

// Each line's share of its month's days inside [from, to], summed per
// account, rounded to cents and written in the books' sign (income negated)
// so that budgets go through the same section rules as actuals.
export function prorateBudget<A extends { id: number; type: string }>(lines: readonly BudgetLine[], accounts: readonly A[], from: string, to: string): (A & { balance: number })[] {
  const sums = new Map<number, number>();
  for (const line of lines) {
    const first = `${line.month}-01`;
    const last = lastDayOf(line.month);
    const start = first > from ? first : from;
    const end = last < to ? last : to;
    if (start > end) continue;
    const share = (dayNumber(end) - dayNumber(start) + 1) / daysIn(line.month);
    sums.set(line.accountId, (sums.get(line.accountId) ?? 0) + line.amount * share);
  }
  return accounts.map((account) => {
    const amount = Math.round(sums.get(account.id) ?? 0);
    return { ...account, balance: (account.type === 'income' ? -amount : amount) || 0 };
  });
}

export interface BudgetCsvSection {
  title: string;
  total: string;
  rows: { label: string; amounts: readonly number[] }[];
  totals: readonly number[];
}

const sumOf = (amounts: readonly number[]) => amounts.reduce((a, b) => a + b, 0);

// The budget as exported: a row per account that holds amounts, a total row
// per section that has any, and net income last.
export function budgetCsv(months: readonly string[], sections: readonly BudgetCsvSection[], net: readonly number[]): CsvValue[][] {
  const rows: CsvValue[][] = [['Section', 'Account', ...months.map((m) => `${monthShort(m)} ${m.slice(0, 4)}`), 'Total']];
  for (const section of sections) {
    const held = section.rows.filter((r) => r.amounts.some((a) => a !== 0));
    if (held.length === 0) continue;
    for (const row of held) rows.push([section.title, row.label, ...row.amounts.map(centsForCsv), centsForCsv(sumOf(row.amounts))]);
    rows.push([section.title, `Total ${section.title.toLowerCase()}`, ...section.totals.map(centsForCsv), centsForCsv(sumOf(section.totals))]);
  }
  rows.push(['', 'Net income', ...net.map(centsForCsv), centsForCsv(sumOf(net))]);
  return rows;
}
