// Reading an invoice made elsewhere from the text of its PDF (or of a photo,
// through text recognition): the customer, number, dates, terms, lines, tax
// and total, so a new invoice can be filled from it. Pure.
import { makeIsoDate, MONTH_ABBREVIATIONS } from '../format';

export interface NamedRecord {
  id: number;
  name: string;
}

export interface ReadLine {
  name: string; // the item as the document names it
  description: string;
  quantity: number;
  rate: number; // cents; a four-decimal rate keeps its fraction
  amount: number; // cents
  taxable: boolean;
  productId: number | null;
}

export interface InvoiceReading {
  customerId: number | null;
  customerName: string | null; // the name read when no customer matched
  number: string | null;
  date: string | null;
  dueDate: string | null;
  termsDays: number | null;
  tax: number | null;
  total: number | null;
  lines: ReadLine[];
}

const NAME_SUFFIXES = new Set(['inc', 'llc', 'ltd', 'co', 'corp', 'corporation', 'company', 'the']);

// The name as matching sees it: lower case, no numbers, only letters, "&",
// "'" and single spaces, without the company-form words (inc, llc…).
export function nameKey(name: string): string {
  return name
    .toLowerCase()
    .replace(/#\d+/g, '')
    .replace(/\d/g, '')
    .replace(/[^\p{L}&' ]+/gu, ' ')
    .split(' ')
    .filter((word) => word !== '' && !NAME_SUFFIXES.has(word))
    .join(' ');
}

const hasWords = (text: string, words: string) => ` ${text} `.includes(` ${words} `);

function readCustomer(
  lines: string[],
  customers: ReadonlyArray<NamedRecord>,
  companyKey: string,
): { id: number | null; name: string | null } {
  const at = lines.findIndex((line) => /^bill\s*to/i.test(line));
  if (at < 0) return { id: null, name: null };
  let first = lines[at].replace(/^bill\s*to\s*:?/i, '');
  const shipTo = first.search(/ship\s*to/i);
  if (shipTo >= 0) first = first.slice(0, shipTo);
  const candidate = [first.trim(), ...lines.slice(at + 1, at + 4)].filter((line) => line !== '');
  const candidateKey = nameKey(candidate.join(' '));
  let best: { id: number; key: string } | null = null;
  for (const customer of customers) {
    const key = nameKey(customer.name);
    if (key.length < 2 || key === companyKey || !hasWords(candidateKey, key)) continue;
    if (!best || key.length > best.key.length) best = { id: customer.id, key };
  }
  if (best) return { id: best.id, name: null };
  const name = (candidate[0] ?? '').split(/\s{3,}/)[0].trim();
  return { id: null, name: name !== '' && nameKey(name) !== companyKey ? name : null };
}

// The rest of the first line holding the label, trimmed.
function fieldValue(lines: string[], label: RegExp): string | null {
  for (const line of lines) {
    const match = label.exec(line);
    if (match) return line.slice(match.index + match[0].length).trim();
  }
  return null;
}

const MONTHS = MONTH_ABBREVIATIONS.map((month) => month.toLowerCase());
const monthNumber = (name: string) => MONTHS.indexOf(name.slice(0, 3).toLowerCase()) + 1;
const fullYear = (text: string) => (text.length === 2 ? 2000 + Number(text) : Number(text));

const DATE_FORMS: ReadonlyArray<{ pattern: RegExp; read: (m: RegExpExecArray) => string | null }> = [
  { pattern: /(\d{4})-(\d{1,2})-(\d{1,2})/, read: (m) => makeIsoDate(Number(m[1]), Number(m[2]), Number(m[3])) },
  { pattern: /(\d{1,2})\/(\d{1,2})\/(\d{4}|\d{2})\b/, read: (m) => makeIsoDate(fullYear(m[3]), Number(m[1]), Number(m[2])) },
  {
    pattern: /\b([A-Za-z]{3,9})\.?\s+(\d{1,2}),?\s+(\d{4})\b/,
    read: (m) => (monthNumber(m[1]) > 0 ? makeIsoDate(Number(m[3]), monthNumber(m[1]), Number(m[2])) : null),
  },
  {
    pattern: /\b(\d{1,2})[-\s]([A-Za-z]{3})[-\s](\d{4}|\d{2})\b/,
    read: (m) => (monthNumber(m[2]) > 0 ? makeIsoDate(fullYear(m[3]), monthNumber(m[2]), Number(m[1])) : null),
  },
];

// The first date written in the text, in any of the usual forms (1/31/2025,
// 2025-01-31, Jan 31, 2025, 31-Jan-25).
export function firstDate(text: string): string | null {
  let found: { at: number; date: string } | null = null;
  for (const form of DATE_FORMS) {
    const match = form.pattern.exec(text);
    const date = match ? form.read(match) : null;
    if (match && date && (!found || match.index < found.at)) found = { at: match.index, date };
  }
  return found?.date ?? null;
}

// The first amount with exactly two decimals (not a percentage), in cents.
function firstMoney(text: string | null): number | null {
  const match = text === null ? null : /\$?\s?(\d{1,3}(?:,\d{3})+|\d+)\.(\d{2})(?![\d%])/.exec(text);
  if (!match) return null;
  return Number(match[1].replace(/,/g, '')) * 100 + Number(match[2]);
}

function readTerms(lines: string[]): number | null {
  const value = fieldValue(lines, /^terms\b\s*:?/i) ?? fieldValue(lines, /terms\s*:?\s*(?=net|due)/i);
  if (value === null) return null;
  const net = /net\s*(\d+)/i.exec(value);
  if (net) return Number(net[1]);
  return /receipt/i.test(value) ? 0 : null;
}

const LINES_HEADER = /^(?:product|service|activity|item|description|date)\b.*\b(?:qty|quantity|rate|amount)\b/i;
const LINES_END = /^(?:subtotal|total|tax|balance due|amount due|payment|deposit|ways to pay|thank|notes?|message)\b/i;
// Text, quantity, rate (2 to 4 decimals) and amount (2 decimals), an optional T or NT.
const ITEM_LINE =
  /^(?:(.*?)\s+)?(-?\d[\d,]*(?:\.\d+)?|-?\.\d+)\s+\$?(\d[\d,]*\.\d{2,4})\s+\$?(\d[\d,]*\.\d{2})(?:\s+(T|NT))?$/;

const number = (text: string) => Number(text.replace(/,/g, ''));

interface ItemMatch {
  text: string;
  quantity: number;
  rate: number;
  amount: number;
  taxable: boolean;
}

function itemLine(line: string): ItemMatch | null {
  const match = ITEM_LINE.exec(line);
  if (!match) return null;
  const quantity = number(match[2]);
  const rate = number(match[3]) * 100;
  const amount = Math.round(number(match[4]) * 100);
  if (Math.abs(Math.round(quantity * rate) - amount) > 1) return null;
  return { text: (match[1] ?? '').trim(), quantity, rate: Math.round(rate * 100) / 100, amount, taxable: match[5] === 'T' };
}

function productFor(name: string, products: ReadonlyArray<NamedRecord>): number | null {
  const wanted = [name, name.slice(name.lastIndexOf(':') + 1)].map((text) => text.trim().toLowerCase());
  return products.find((product) => wanted.includes(product.name.trim().toLowerCase()))?.id ?? null;
}

function readLines(lines: string[], products: ReadonlyArray<NamedRecord>): ReadLine[] {
  const header = lines.findIndex((line) => LINES_HEADER.test(line));
  const items: ReadLine[] = [];
  let collected: string[] = [];
  for (const line of lines.slice(header + 1)) {
    if (LINES_END.test(line)) break;
    const item = itemLine(line);
    if (!item) {
      const last = items[items.length - 1];
      if (last && last.description === '' && collected.length === 0) last.description = line;
      else if (header >= 0 || last) collected.push(line);
      continue;
    }
    // A text laid out in columns: the first is the item, the others describe it.
    const { text, ...figures } = item;
    const [own = '', ...columns] = text.split(/\s{3,}/);
    const name = collected[0] ?? own;
    const description = (collected.length > 0 ? [...collected.slice(1), text] : columns).join(' ').trim();
    items.push({ ...figures, name, description, productId: productFor(name, products) });
    collected = [];
  }
  return items.map((item) => ({ ...item, description: item.description || item.name }));
}

export function parseInvoiceText(
  text: string,
  customers: ReadonlyArray<NamedRecord>,
  companyName: string,
  products: ReadonlyArray<NamedRecord>,
): InvoiceReading {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  const customer = readCustomer(lines, customers, nameKey(companyName));
  const numberValue = fieldValue(lines, /invoice\s*(?:#|no\b\.?|number)\s*:?/i);
  const dateValue = fieldValue(lines, /(?<!due\s*)\b(?:invoice\s+)?date\b\s*:?/i);
  const dueValue = fieldValue(lines, /\bdue\s*date\b\s*:?/i);
  return {
    customerId: customer.id,
    customerName: customer.name,
    number: /^[A-Za-z0-9][A-Za-z0-9-]*/.exec(numberValue ?? '')?.[0] ?? null,
    date: dateValue === null ? null : firstDate(dateValue),
    dueDate: dueValue === null ? null : firstDate(dueValue),
    termsDays: readTerms(lines),
    tax: firstMoney(fieldValue(lines, /^(?:sales\s+)?tax\b/i)),
    total: firstMoney(fieldValue(lines, /^(?:balance due|amount due|total)\b/i)),
    lines: readLines(lines, products),
  };
}
