// Dates as banks and payroll services write them, read into YYYY-MM-DD.
import { makeIsoDate, toIsoDate } from '../format';

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

function fullYear(group: string): number {
  return group.length === 2 ? 2000 + Number(group) : Number(group);
}

// A real calendar date or null (2024-02-30 is refused). The first rule that
// applies decides:
// 1. YYYY-M-D at the start, anything after it (2024-01-05T10:00);
// 2. eight digits YYYYMMDD at the start (OFX date-times);
// 3. the whole text M/D/Y, M.D.Y or M-D-Y, a two-digit year meaning 20YY;
// 4. the whole text day, month name, year (5-Jan-24, 05 January 2024);
// 5. a text with a letter in it that the browser's date parser reads.
export function readBankDate(text: string): string | null {
  const known = recent.get(text);
  if (known !== undefined) return known;
  const date = readDate(text);
  // A statement names a few hundred days over thousands of lines.
  if (recent.size >= REMEMBERED) recent.clear();
  recent.set(text, date);
  return date;
}

const REMEMBERED = 4096;
const recent = new Map<string, string | null>();

function readDate(text: string): string | null {
  const t = text.trim();
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(t);
  if (m) return makeIsoDate(Number(m[1]), Number(m[2]), Number(m[3]));
  m = /^(\d{4})(\d{2})(\d{2})/.exec(t);
  if (m) return makeIsoDate(Number(m[1]), Number(m[2]), Number(m[3]));
  m = /^(\d{1,2})([/.-])(\d{1,2})\2(\d{2}|\d{4})$/.exec(t);
  if (m) return makeIsoDate(fullYear(m[4]), Number(m[1]), Number(m[3]));
  m = /^(\d{1,2})[-\s]+([a-z]{3,})\.?[-\s]+(\d{2}|\d{4})$/i.exec(t);
  if (m) {
    const month = MONTHS.indexOf(m[2].slice(0, 3).toLowerCase());
    return month < 0 ? null : makeIsoDate(fullYear(m[3]), month + 1, Number(m[1]));
  }
  if (!/[a-z]/i.test(t)) return null;
  const parsed = new Date(t);
  if (Number.isNaN(parsed.getTime())) return null;
  const iso = toIsoDate(parsed);
  const [y, mo, d] = iso.split('-').map(Number);
  return makeIsoDate(y, mo, d);
}
