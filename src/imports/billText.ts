// Reading one bill or receipt from its recognised text: who sent it, its
// number, its dates and what it asks to be paid. Every field is a guess made
// from labels and layout, so each one is null when nothing reads as it.
import { normalizeDescription, readBankDate } from '../banking';

export interface BillTextPayee {
  id: number;
  name: string;
}

export interface BillText {
  vendorId: number | null;
  // The name read from the text when no payee matched.
  vendorName: string | null;
  number: string | null;
  billDate: string | null;
  dueDate: string | null;
  // Cents.
  amount: number | null;
}

interface Found<T> {
  value: T;
  index: number;
  end: number;
}

// A line's cells are its parts set apart by three or more spaces.
const cellsOf = (line: string) => line.split(/\s{3,}/).map((c) => c.trim()).filter((c) => c !== '');

const MONEY = /\$?\s?((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{2})(?!\d)/g;

function amountsIn(text: string): Found<number>[] {
  return [...text.matchAll(MONEY)].map((m) => ({
    value: Math.round(Number(m[1].replace(/,/g, '')) * 100),
    index: m.index ?? 0,
    end: (m.index ?? 0) + m[0].length,
  }));
}

const DATE = new RegExp(
  [
    String.raw`\b\d{4}-\d{1,2}-\d{1,2}\b`,
    String.raw`\b\d{1,2}/\d{1,2}/(?:\d{4}|\d{2})(?!\d)`,
    String.raw`\b[A-Za-z]{3,9}\.?\s+\d{1,2},?\s+\d{4}\b`,
    String.raw`\b\d{1,2}(?:-|\s+)[A-Za-z]{3,9}(?:-|\s+)\d{4}\b`,
  ].join('|'),
  'g',
);

function datesIn(text: string): Found<string>[] {
  const found: Found<string>[] = [];
  for (const m of text.matchAll(DATE)) {
    const value = readBankDate(m[0].replace(/(\d),/, '$1'));
    if (value) found.push({ value, index: m.index ?? 0, end: (m.index ?? 0) + m[0].length });
  }
  return found;
}

const RANGE_WORD = /^\s*(?:to|through|thru|until|-|–|—)\s*$/i;

// The first date of a text, or the end of a range such as "Mar 1 to Mar 31".
function dateOfText(text: string): string | null {
  const dates = datesIn(text);
  if (dates.length === 0) return null;
  if (dates.length >= 2 && RANGE_WORD.test(text.slice(dates[0].end, dates[1].index))) return dates[1].value;
  return dates[0].value;
}

// A value laid out as a table: the label in one line's cell, the value in the
// next line's cell below it (or shifted when the rows have different counts).
function underLabel(lines: readonly string[], label: RegExp, accept: (cell: string) => string | null): string | null {
  for (let i = 0; i + 1 < lines.length; i++) {
    const cells = cellsOf(lines[i]);
    if (cells.length < 2) continue;
    const next = cellsOf(lines[i + 1]);
    for (let at = 0; at < cells.length; at++) {
      if (!label.test(cells[at])) continue;
      for (const index of [at, at + next.length - cells.length]) {
        const value = index >= 0 && index < next.length ? accept(next[index]) : null;
        if (value !== null) return value;
      }
    }
  }
  return null;
}

const STRONG_AMOUNT = /(?:amount|balance|total) due(?: now)?|please pay|pay this amount|amount enclosed/gi;
const TOTAL = /\btotal\b(?!\s*(?:tax|paid|credits?)\b)/gi;
const FILLER_WORDS = new Set(['amount', 'amt', 'invoice', 'due', 'usd']);

function amountAfter(lines: readonly string[], label: RegExp): number | null {
  let remembered: number | null = null;
  for (const line of lines) {
    for (const m of line.matchAll(label)) {
      const from = (m.index ?? 0) + m[0].length;
      const first = amountsIn(line.slice(from))[0];
      if (!first) continue;
      const between = line.slice(from, from + first.index).toLowerCase().match(/[a-z]{3,}/g) ?? [];
      if (between.every((w) => FILLER_WORDS.has(w))) return first.value;
      remembered ??= first.value;
    }
  }
  return remembered;
}

function readAmount(lines: readonly string[]): number | null {
  const labelled = amountAfter(lines, STRONG_AMOUNT) ?? amountAfter(lines, TOTAL);
  if (labelled !== null) return labelled;
  const all = lines.flatMap((l) => amountsIn(l).map((a) => a.value));
  return all.length > 0 ? Math.max(...all) : null;
}

function readDueDate(lines: readonly string[]): string | null {
  for (const line of lines) {
    const m = /\bdue(?:\s+(?:date|by|on))?\s*:?/i.exec(line);
    const date = m ? datesIn(line.slice(m.index + m[0].length))[0] : undefined;
    if (date) return date.value;
  }
  return underLabel(lines, /^(?:payment\s+)?due(?:\s+date)?:?$/i, dateOfText);
}

const BILL_DATE_LABEL = /(?:\b(?:invoice|inv|bill|statement|issue|billing) date\.?:?|\bdate of (?:invoice|bill)|(?:^|\s{3})date:)/i;

function readBillDate(lines: readonly string[], dueDate: string | null): string | null {
  for (const line of lines) {
    const m = BILL_DATE_LABEL.exec(line);
    const date = m ? dateOfText(line.slice(m.index + m[0].length)) : null;
    if (date) return date;
  }
  const tabled = underLabel(lines, /^(?:(?:invoice|bill|statement)\s+)?date\.?:?$/i, dateOfText);
  if (tabled) return tabled;
  for (const line of lines) {
    const other = datesIn(line).find((d) => d.value !== dueDate);
    if (other) return other.value;
  }
  return null;
}

const NUMBER_LABEL = String.raw`\b(?:invoice|bill|statement|inv)\.?\s*`;
const NUMBER_WORD = String.raw`(?:no\.?|number|num|#)`;
const NUMBER_VALUE = /^[A-Za-z0-9][A-Za-z0-9-]{2,}$/;
const numberValue = (text: string) => (NUMBER_VALUE.test(text) && /\d/.test(text) ? text : null);

function readNumber(lines: readonly string[]): string | null {
  const rules: [RegExp, (m: RegExpExecArray) => string | null][] = [
    [new RegExp(`${NUMBER_LABEL}${NUMBER_WORD}?\\s*:?\\s*[[(]([^\\])]*)[\\])]`, 'i'), (m) => (/\d/.test(m[1]) ? m[1].trim() : null)],
    [new RegExp(`${NUMBER_LABEL}(?:${NUMBER_WORD}\\s*:?|:)\\s*([A-Za-z0-9][A-Za-z0-9-]*)`, 'i'), (m) => numberValue(m[1])],
    [/\b(?:invoice|bill) ([A-Za-z]{0,4}-?\d[\d-]{2,})/i, (m) => (datesIn(m[1]).length === 0 ? m[1] : null)],
  ];
  for (const [rule, take] of rules) {
    for (const line of lines) {
      const m = rule.exec(line);
      const value = m ? take(m) : null;
      if (value) return value;
    }
  }
  return underLabel(lines, new RegExp(`^(?:invoice|bill|inv)\\.?\\s*${NUMBER_WORD}?:?$`, 'i'), numberValue);
}

const COMPANY_WORDS = new Set(['inc', 'llc', 'ltd', 'co', 'corp', 'corporation', 'company', 'the']);

// A name as vendors are compared: the bank-description form without the
// words that only say what kind of company it is.
export function comparedName(name: string): string {
  return normalizeDescription(name)
    .split(' ')
    .filter((w) => w !== '' && !COMPANY_WORDS.has(w))
    .join(' ');
}

const NOT_A_NAME = /invoice|statement|bill|page|date|account|amount|@|https?:|www\./i;
const NOT_A_NAME_START = /^(?:p\.?\s*o\.?\s*box|\d|\(?\d{3}\)?[\s.-]\d{3})/i;

function readVendor(lines: readonly string[], payees: readonly BillTextPayee[], companyName: string): { id: number | null; name: string | null } {
  const own = comparedName(companyName);
  const ownCounts = own.length >= 3;
  const first = lines.slice(0, 12);
  const remitAt = lines.findIndex((l, i) => i >= 12 && /remit/i.test(l));
  const searched = ` ${[...first, ...(remitAt >= 0 ? lines.slice(remitAt, remitAt + 3) : [])].map(comparedName).join(' ')} `;
  let best: { id: number; length: number } | null = null;
  for (const payee of payees) {
    const name = comparedName(payee.name);
    if (name.length < 3 || (ownCounts && name === own)) continue;
    if (searched.includes(` ${name} `) && (best === null || name.length > best.length)) best = { id: payee.id, length: name.length };
  }
  if (best) return { id: best.id, name: null };
  const lowerCompany = companyName.trim().toLowerCase();
  for (const line of first) {
    const cell = cellsOf(line)[0];
    if (!cell || cell.length > 60 || !/[A-Za-z]{3}/.test(cell)) continue;
    if (NOT_A_NAME.test(cell) || NOT_A_NAME_START.test(cell)) continue;
    if (lowerCompany !== '' && cell.toLowerCase().includes(lowerCompany)) continue;
    return { id: null, name: cell };
  }
  return { id: null, name: null };
}

export function readBillText(text: string, payees: readonly BillTextPayee[], companyName: string): BillText {
  const lines = text
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
  const dueDate = readDueDate(lines);
  const vendor = readVendor(lines, payees, companyName);
  return {
    vendorId: vendor.id,
    vendorName: vendor.name,
    number: readNumber(lines),
    billDate: readBillDate(lines, dueDate),
    dueDate,
    amount: readAmount(lines),
  };
}
