// What every report importer reads the same way: cells trimmed and compared
// without case, money cells, and the date a report's title rows give.
import { parseMoney } from '../format';

export const cellText = (row: readonly string[] | undefined, column: number) => (column < 0 ? '' : (row?.[column] ?? '').trim());

export const isBlank = (text: string | undefined) => (text ?? '').trim() === '';

// A money cell: blank or unreadable counts as 0.
export const moneyOrZero = (text: string | undefined) => (isBlank(text) ? 0 : (parseMoney((text ?? '').trim()) ?? 0));

// "Total …" rows and report footers carry sums of the rows above them.
export const isTotalRow = (name: string) => /^total\b/i.test(name.trim());

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

const monthNumber = (word: string) => {
  const index = MONTHS.indexOf(word.slice(0, 3));
  return index < 0 ? null : index + 1;
};

const iso = (year: string, month: number | string, day: string) =>
  `${year}-${String(month).padStart(2, '0')}-${day.padStart(2, '0')}`;

// The as-of date written in a report's title rows ("As of December 31, 2025",
// "31 December 2025", "12/31/2025"), put together as written: the calendar
// is not consulted.
export function reportDate(text: string): string | null {
  const lower = text.toLowerCase();
  for (const m of lower.matchAll(/\b([a-z]{3,})\.?\s+(\d{1,2}),?\s+(\d{4})\b/g)) {
    const month = monthNumber(m[1]);
    if (month) return iso(m[3], month, m[2]);
  }
  for (const m of lower.matchAll(/\b(\d{1,2})\s+([a-z]{3,})\.?\s+(\d{4})\b/g)) {
    const month = monthNumber(m[2]);
    if (month) return iso(m[3], month, m[1]);
  }
  const slashed = /\b(\d{1,2})\/(\d{1,2})\/(\d{4})\b/.exec(lower);
  return slashed ? iso(slashed[3], slashed[1], slashed[2]) : null;
}

// The first date found in the rows above a header, each row's cells joined.
export function titleDate(rows: readonly (readonly string[])[], headerRow: number): string | null {
  for (const row of rows.slice(0, headerRow)) {
    const found = reportDate(row.join(' '));
    if (found) return found;
  }
  return null;
}

export { countOf as plural } from '../format';
