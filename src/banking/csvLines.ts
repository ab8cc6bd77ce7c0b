// Bank statements exported as CSV (and workbooks converted to CSV): which
// column holds what, and the lines read from the rows.
import { readAmount } from './amounts';
import { readBankDate } from './bankDate';
import { scanCsv } from './csv';
import { csvFingerprint } from './descriptions';
import type { DatedAmount, ImportedLine, ParseResult } from './types';

// Which column holds what (0-based). Either `amount`, or `debit` (money out)
// and/or `credit` (money in). `flipSign` negates the amount and balance
// columns, for files that show spending as positive.
export interface CsvMapping {
  hasHeader: boolean;
  headerRow?: number;
  date: number;
  description: number;
  amount?: number;
  debit?: number;
  credit?: number;
  balance?: number;
  category?: number;
  payee?: number;
  type?: number;
  flipSign?: boolean;
}

// The rows of a CSV file, or why the file can't be read at all.
export interface CsvFile {
  rows: string[][];
  problem: string | null;
}

// A quote that never closes swallows every row after it into one cell, which
// is what a file cut short looks like: such a file is refused whole rather
// than read in part.
export function readCsvFile(text: string): CsvFile {
  const { rows, unclosedQuoteRow } = scanCsv(text);
  if (unclosedQuoteRow === null) return { rows, problem: null };
  return {
    rows: [],
    problem: `Row ${unclosedQuoteRow} opens a quote that never closes, so the file looks cut short. Nothing was read from it; export it again from your bank.`,
  };
}

const HEADER_DATE_NAMES = new Set(['date', 'posted', 'posting date', 'transaction date']);
const HEADER_OTHER_WORDS = ['description', 'amount', 'payee', 'debit', 'credit', 'payment', 'deposit', 'charge', 'memo', 'name'];
const ROW0_HEADER_WORDS = ['date', 'description', 'amount', 'payee', 'debit', 'credit'];
// Rows after the header looked at to choose among description columns.
const DESCRIPTION_SAMPLE_ROWS = 40;

const names = (row: readonly string[]) => row.map((cell) => cell.trim().toLowerCase());
const containsAny = (name: string, words: readonly string[]) => words.some((word) => name.includes(word));

function findHeaderRow(rows: readonly string[][]): number | null {
  for (let r = 0; r < Math.min(15, rows.length); r++) {
    const cells = names(rows[r]);
    if (cells.some((c) => HEADER_DATE_NAMES.has(c)) && cells.some((c) => containsAny(c, HEADER_OTHER_WORDS))) return r;
  }
  return null;
}

// Reads the header's names and guesses each column's role; without a header,
// date, description and amount are the first three columns.
export function detectCsvColumns(rows: readonly string[][]): CsvMapping {
  const found = findHeaderRow(rows);
  const headerRow = found ?? 0;
  const header = names(rows[headerRow] ?? []);
  const hasHeader = found !== null || header.some((name) => containsAny(name, ROW0_HEADER_WORDS));
  if (!hasHeader) return { hasHeader: false, date: 0, description: 1, amount: 2 };

  const find = (test: (name: string) => boolean, skipping: readonly (number | undefined)[] = []) => {
    const index = header.findIndex((name, i) => !skipping.includes(i) && test(name));
    return index < 0 ? undefined : index;
  };
  const exactly = (...words: string[]) => (name: string) => words.includes(name);

  const posted = find((n) => n.includes('posted') || n.includes('post date'));
  const dated = find((n) => n.includes('date'));
  const date = Math.max(posted ?? -1, dated ?? -1, 0);

  const cardLayout = header.some(exactly('charge', 'charges'));
  const debit = cardLayout
    ? find(exactly('charge', 'charges'))
    : find((n) => containsAny(n, ['debit', 'withdrawal', 'money out', 'paid out', 'spent']) || exactly('payment', 'payments')(n));
  const credit = cardLayout
    ? find((n) => exactly('payment', 'payments')(n) || n.includes('credit'))
    : find((n) => containsAny(n, ['credit', 'deposit', 'money in', 'paid in', 'received']));
  const balance = find((n) => n.includes('balance'));
  const category = find(exactly('split', 'category', 'categories'));
  const amount = find((n) => n.includes('amount') || n.includes('amt'), [debit, credit, balance]);
  const payee = find((n) => exactly('name', 'payee')(n) || containsAny(n, ['payee name', 'merchant']), [date, amount, debit, credit, balance]);
  const type = find(exactly('transaction type'));

  const described = [date, amount, debit, credit, balance, payee];
  const candidates = [
    find((n) => n.includes('description'), described),
    find((n) => n.includes('details') || n === 'transaction', described),
    find((n) => n.includes('memo'), described),
  ].filter((c): c is number => c !== undefined);
  const sample = rows.slice(headerRow + 1, headerRow + 1 + DESCRIPTION_SAMPLE_ROWS);
  const taken = [date, amount, debit, credit, balance, payee, category, type];
  const description =
    candidates.find((c) => sample.some((row) => (row[c] ?? '').trim() !== '')) ??
    candidates[0] ??
    (payee === undefined ? header.findIndex((_, i) => !taken.includes(i)) : payee);

  const mapping: CsvMapping = { hasHeader: true, date, description: description ?? -1 };
  if (headerRow > 0) mapping.headerRow = headerRow;
  if (amount !== undefined) mapping.amount = amount;
  else {
    if (debit !== undefined) mapping.debit = debit;
    if (credit !== undefined) mapping.credit = credit;
  }
  if (payee !== undefined && payee !== mapping.description) mapping.payee = payee;
  if (balance !== undefined) mapping.balance = balance;
  if (category !== undefined) mapping.category = category;
  if (type !== undefined) mapping.type = type;
  return mapping;
}

const cellOf = (row: readonly string[], column: number | undefined) =>
  column === undefined || column < 0 ? '' : (row[column] ?? '').trim();

// A blank cell counts as 0; anything else must read as money.
const amountCell = (text: string) => (text === '' ? 0 : readAmount(text));

// Rows that are not transactions: no date, or a total or balance line.
function passedOver(dateCell: string): boolean {
  const lower = dateCell.toLowerCase();
  return dateCell === '' || /^(?:total|grand total|subtotal)/.test(lower) || lower.includes('balance');
}

// The line's amount in the account's debit terms, or null when unreadable.
function rowAmount(row: readonly string[], mapping: CsvMapping): number | null {
  if (mapping.amount !== undefined) {
    const value = amountCell(cellOf(row, mapping.amount));
    return value === null ? null : mapping.flipSign ? -value : value;
  }
  const out = amountCell(cellOf(row, mapping.debit));
  const into = amountCell(cellOf(row, mapping.credit));
  if (out === null || into === null) return null;
  const total = into - Math.abs(out);
  return Number.isSafeInteger(total) ? total : null;
}

// The category a file names for a line; exports of some bookkeeping
// applications name payroll and sales tax lines by their type instead.
function categoryHint(category: string, type: string | null): string {
  if (type === null) return category;
  const t = type.toLowerCase();
  const c = category.toLowerCase();
  if (t === 'sales tax payment' && c === '') return 'Sales Tax Payable';
  if (c === 'direct deposit payable' || (t === 'payroll check' && c === '')) return 'Payroll Expenses:Wages';
  if (c === 'quickbooks tax holding account') return 'Payroll Expenses:Taxes';
  return category;
}

interface RunningBalance {
  date: string;
  amount: number;
  balance: number;
}

function balances(kept: readonly RunningBalance[]): Pick<ParseResult, 'bankBalance' | 'balanceBefore'> {
  if (kept.length === 0) return { bankBalance: null, balanceBefore: null };
  const newestFirst = kept[0].date > kept[kept.length - 1].date;
  const newest = newestFirst ? kept[0] : kept[kept.length - 1];
  const oldest = newestFirst ? kept[kept.length - 1] : kept[0];
  const before = oldest.balance - oldest.amount;
  return {
    bankBalance: { date: newest.date, amount: newest.balance },
    balanceBefore: Number.isSafeInteger(before) ? { date: oldest.date, amount: before } : null,
  };
}

// The lines of the data rows under the mapping. Rows are numbered from 1 over
// the file's non-blank rows, header included, as the user sees them.
export function readCsvLines(rows: readonly string[][], mapping: CsvMapping): ParseResult {
  const lines: ImportedLine[] = [];
  const problems: string[] = [];
  const kept: RunningBalance[] = [];
  const fingerprints = new Map<string, number>();
  const first = mapping.hasHeader ? (mapping.headerRow ?? 0) + 1 : 0;
  for (let r = first; r < rows.length; r++) {
    const row = rows[r];
    const n = r + 1;
    const dateCell = cellOf(row, mapping.date);
    if (passedOver(dateCell)) continue;
    const date = readBankDate(dateCell);
    if (date === null) {
      problems.push(`Row ${n}: unreadable date “${dateCell}”.`);
      continue;
    }
    const amount = rowAmount(row, mapping);
    if (amount === null) {
      problems.push(`Row ${n}: unreadable amount.`);
      continue;
    }
    if (amount === 0) continue;

    const payee = cellOf(row, mapping.payee);
    const text = cellOf(row, mapping.description);
    const type = mapping.type === undefined ? null : cellOf(row, mapping.type);
    const description = payee || text || type || 'Bank transaction';
    const line: ImportedLine = { date, amount, description, externalId: csvFingerprint(date, amount, description, fingerprints) };
    if (payee !== '' && text !== '' && payee.toLowerCase() !== text.toLowerCase()) line.memo = text;
    if (payee !== '') line.payeeHint = payee;
    const category = categoryHint(cellOf(row, mapping.category), type);
    if (category !== '') line.categoryHint = category;
    lines.push(line);

    const balanceCell = cellOf(row, mapping.balance);
    const balance = balanceCell === '' ? null : readAmount(balanceCell);
    if (balance !== null) kept.push({ date, amount, balance: (mapping.flipSign ? -balance : balance) || 0 });
  }
  return { lines, problems, ...balances(kept) };
}

// The names the mapping panel offers for the columns: the header's names, or
// "Column {n}" where there is no header or the name is empty.
export function columnNames(rows: readonly string[][], mapping: CsvMapping): string[] {
  const header = mapping.hasHeader ? (rows[mapping.headerRow ?? 0] ?? []) : [];
  const width = Math.max(header.length, ...rows.slice(0, 50).map((row) => row.length));
  return Array.from({ length: width }, (_, i) => header[i]?.trim() || `Column ${i + 1}`);
}

// "One amount column": the former amount column, else the former money-out
// column, else the third column.
export function withOneAmountColumn(mapping: CsvMapping): CsvMapping {
  const next: CsvMapping = { ...mapping, amount: mapping.amount ?? mapping.debit ?? 2 };
  delete next.debit;
  delete next.credit;
  return next;
}

// "Separate out / in columns": money out where the amount was and money in
// the column after it (else the third and fourth columns).
export function withSeparateColumns(mapping: CsvMapping): CsvMapping {
  const next: CsvMapping = { ...mapping, debit: mapping.amount ?? 2, credit: mapping.amount !== undefined ? mapping.amount + 1 : 3 };
  delete next.amount;
  delete next.flipSign;
  return next;
}
