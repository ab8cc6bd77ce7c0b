// A CSV of invoice or bill lines, one row per line, grouped into documents
// with what is wrong with each: the shape both the documents import and the
// bill form's bills-file walk read.
import { readBankDate } from '../banking';
import { addDays, formatMoney, parseMoney } from '../format';
import { lineAmount, salesTaxOn } from '../sales';

export type DocumentSide = 'invoices' | 'bills';
export type DocumentKind = 'invoice' | 'credit_memo' | 'bill' | 'vendor_credit';

export interface DocumentLine {
  item: string;
  description: string;
  quantity: string;
  rate: string;
  // Cents, signed as the document (a credit's lines are negative).
  amount: number;
  // The account or category the file names, as written.
  account: string;
  taxable: boolean;
  track1: string;
  track2: string;
  project: string;
}

export interface ParsedDocument {
  kind: DocumentKind;
  number: string;
  name: string;
  date: string | null;
  dueDate: string | null;
  terms: string;
  poNumber: string;
  shipTo: string;
  // Cents, positive for a credit too.
  total: number;
  tax: number;
  ratePpm: number | null;
  lines: DocumentLine[];
  problem: string | null;
}

// The name the moving-in importers know a parsed document by.
export type ImportedDocument = ParsedDocument;

export interface ParsedDocuments {
  side: DocumentSide | null;
  documents: ParsedDocument[];
  missingColumns: string[];
  trackNames: { track1: string | null; track2: string | null };
}

const lettersForm = (cell: string) => cell.toLowerCase().replace(/[^a-z]/g, '');
const lettersDigitsForm = (cell: string) => cell.toLowerCase().replace(/[^a-z0-9]/g, '');

const TRACK1 = ['class', 'tracking1', 'trackingcategory1', 'trackingoption1'];
const TRACK2 = ['location', 'tracking2', 'trackingcategory2', 'trackingoption2'];
const PROJECT = ['project', 'customerproject', 'projectname'];

function findHeader(rows: readonly string[][]): number {
  for (let i = 0; i < Math.min(rows.length, 15); i++) {
    const cells = rows[i].map(lettersForm);
    if (cells.includes('amount') && cells.includes('total') && (cells.includes('invoice') || cells.includes('bill'))) return i;
  }
  return -1;
}

const trackName = (header: string) => (/^tracking/i.test(header.trim()) ? null : header.trim());

type Columns = Record<string, number>;

function columnsOf(header: readonly string[], side: DocumentSide): Columns {
  const letters = header.map(lettersForm);
  const digits = header.map(lettersDigitsForm);
  const at = (name: string) => letters.indexOf(name);
  const anyOf = (names: string[]) => digits.findIndex((d) => names.includes(d));
  const invoices = side === 'invoices';
  return {
    number: at(invoices ? 'invoice' : 'bill'),
    name: at(invoices ? 'customer' : 'vendor'),
    date: at('date'),
    due: at('duedate'),
    terms: at('terms'),
    po: at('ponumber'),
    shipTo: at('shipto'),
    item: at('item'),
    description: at('description'),
    quantity: at('quantity'),
    rate: at('rate'),
    amount: at('amount'),
    taxable: at('taxable'),
    account: at(invoices ? 'account' : 'category'),
    taxRate: at('taxrate'),
    tax: at('tax'),
    total: at('total'),
    track1: anyOf(TRACK1),
    track2: anyOf(TRACK2),
    project: anyOf(PROJECT),
  };
}

const NEEDED: Record<DocumentSide, string[]> = {
  invoices: ['number', 'name', 'date', 'quantity', 'rate', 'taxable', 'tax'],
  bills: ['number', 'name', 'date', 'account'],
};

// A percentage with up to four decimals, at most 100 %, in parts per million.
function readRatePpm(text: string): number | null {
  const m = /^(\d+)(?:\.(\d{1,4}))?\s*%?$/.exec(text.trim());
  if (!m) return null;
  const ppm = Number(m[1]) * 10000 + Number((m[2] ?? '').padEnd(4, '0'));
  return ppm <= 1_000_000 ? ppm : null;
}

function dueFromTerms(date: string, terms: string): string | null {
  if (/due on receipt/i.test(terms)) return date;
  const net = /\bnet\s*(\d+)/i.exec(terms);
  return net ? addDays(date, Number(net[1])) : null;
}

const money = (cents: number) => formatMoney(cents, false);
const cents2 = (cents: number) => (cents / 100).toFixed(2);

// One row of the file as a document line, with the first thing wrong with it.
function documentLine(cell: (name: string) => string, hasQuantity: boolean, credit: boolean): { line: DocumentLine; problem: string | null } {
  const read = parseMoney(cell('amount'));
  // The amount keeps the file's sign: a credit's lines are negative.
  const amount = read ?? 0;
  const fileQuantity = cell('quantity');
  const fileRate = cell('rate');
  let quantity = fileQuantity;
  let rate = fileRate;
  if (quantity === '' && rate === '') {
    // A credit's one-off line reads as a positive price, like its other lines.
    quantity = '1';
    rate = cents2(credit ? -amount : amount);
  } else if (credit) {
    if (quantity.startsWith('-')) quantity = quantity.slice(1);
    else rate = cents2(-(parseMoney(rate) ?? 0));
  }
  const line: DocumentLine = {
    item: cell('item'),
    description: cell('description'),
    quantity,
    rate,
    amount,
    account: cell('account'),
    taxable: /^(?:yes|y|true|1)$/i.test(cell('taxable')),
    track1: cell('track1'),
    track2: cell('track2'),
    project: cell('project'),
  };
  const label = line.item || line.description || 'A line';
  if (read === null) return { line, problem: `${label}: its amount can't be read.` };
  if (hasQuantity && amount !== 0) {
    // Worked out as the invoice form works out a line, so a line that passes
    // here saves with the same amount.
    const computed = lineAmount({ quantity: fileQuantity, rate: fileRate });
    if (computed === null) return { line, problem: `${label}: its quantity or rate can't be read (rates need to be in whole cents).` };
    if (computed !== amount) return { line, problem: `${label}: ${fileQuantity || '1'} × ${fileRate} is ${money(computed)}, but the file says ${money(amount)}.` };
  }
  return { line, problem: null };
}

const percent = (ppm: number) => `${String(ppm / 10000)}%`;

// Whether a document's lines, tax and total agree: for every document the
// lines and tax make the total; for invoices and credit memos also the first
// line carries an amount and the taxable lines at the rate make the tax.
// Amounts are signed as in the file (a credit's are negative); the tax rule
// is the sales forms' own, so a document that passes saves with this tax.
export function checkDocumentTotals(
  document: Pick<ParsedDocument, 'kind' | 'lines' | 'ratePpm'>,
  tax: number,
  total: number,
): string | null {
  const sum = document.lines.reduce((s, l) => s + l.amount, 0) + tax;
  if (sum !== total)
    return `Its lines${tax !== 0 ? ' and tax' : ''} add up to ${money(sum)}, but its total is ${money(total)}.`;
  if (document.kind === 'bill' || document.kind === 'vendor_credit') return null;
  if ((document.lines[0]?.amount ?? 0) === 0) return "Its first line has no amount, so there's no item for its words to go under.";
  if (tax === 0) return null;
  if (document.ratePpm === null) return `It has ${money(Math.abs(tax))} of tax but no tax rate that can be read.`;
  const sign = total < 0 ? -1 : 1;
  const taxable = document.lines.filter((l) => l.taxable).reduce((s, l) => s + sign * l.amount, 0);
  const computed = salesTaxOn(taxable, document.ratePpm);
  if (computed === Math.abs(tax)) return null;
  return `Its taxable lines at ${percent(document.ratePpm)} come to ${money(computed)} of tax, but the file says ${money(Math.abs(tax))}.`;
}

const AGREEING = ['name', 'date', 'due', 'taxRate', 'tax', 'total'];

function buildDocument(rows: readonly string[][], columns: Columns, side: DocumentSide): ParsedDocument {
  const cellOf = (row: readonly string[]) => (name: string) => (columns[name] >= 0 ? (row[columns[name]] ?? '').trim() : '');
  const first = cellOf(rows[0]);
  const invoices = side === 'invoices';
  const rawTotal = parseMoney(first('total'));
  const rawTax = invoices ? parseMoney(first('tax') || '0') : 0;
  const credit = (rawTotal ?? 0) < 0;
  const date = readBankDate(first('date'));
  const kind: DocumentKind = invoices ? (credit ? 'credit_memo' : 'invoice') : credit ? 'vendor_credit' : 'bill';
  const read = rows.map((row) => documentLine(cellOf(row), columns.quantity >= 0, credit));
  const lines = read.map((r) => r.line);
  const total = Math.abs(rawTotal ?? 0);
  const tax = rawTax ?? 0;
  const terms = first('terms');
  const dueDate = credit || date === null ? null : (readBankDate(first('due')) ?? dueFromTerms(date, terms));
  const ratePpm = readRatePpm(first('taxRate'));
  const disagree = rows.some((row) => AGREEING.some((name) => cellOf(row)(name) !== first(name)));
  const problems = [
    first('number') === '' ? "It has no number." : null,
    first('name') === '' ? `It has no ${invoices ? 'customer' : 'vendor'}.` : null,
    date === null ? "Its date can't be read." : null,
    rawTotal === null || rawTax === null ? "Its total or tax can't be read." : null,
    rawTotal === 0 ? 'Its total is zero.' : null,
    disagree ? 'Its rows disagree about its customer or vendor, date, tax, or total.' : null,
    read.find((r) => r.problem !== null)?.problem ?? null,
    rawTotal === null || rawTax === null ? null : checkDocumentTotals({ kind, lines, ratePpm }, tax, rawTotal),
  ];
  return {
    kind,
    number: first('number'),
    name: first('name'),
    date,
    dueDate,
    terms,
    poNumber: first('po'),
    shipTo: first('shipTo'),
    total,
    tax: Math.abs(tax),
    ratePpm,
    lines,
    problem: problems.find((p) => p !== null) ?? null,
  };
}

// Rows as read from the file (readCsv) into documents, in file order.
export function parseDocumentsFile(rows: readonly string[][]): ParsedDocuments {
  const none: ParsedDocuments = { side: null, documents: [], missingColumns: [], trackNames: { track1: null, track2: null } };
  const headerAt = findHeader(rows);
  if (headerAt < 0) return none;
  const header = rows[headerAt];
  const side: DocumentSide = header.map(lettersForm).includes('invoice') ? 'invoices' : 'bills';
  const columns = columnsOf(header, side);
  const missingColumns = NEEDED[side].filter((name) => columns[name] < 0);
  const trackNames = {
    track1: columns.track1 >= 0 ? trackName(header[columns.track1]) : null,
    track2: columns.track2 >= 0 ? trackName(header[columns.track2]) : null,
  };
  if (missingColumns.length > 0) return { ...none, side, missingColumns, trackNames };
  const groups = new Map<string, string[][]>();
  for (const row of rows.slice(headerAt + 1)) {
    if (row.every((c) => c.trim() === '')) continue;
    const number = (row[columns.number] ?? '').trim();
    const key = side === 'invoices' ? number : `${number}\u0000${(row[columns.name] ?? '').trim().toLowerCase()}`;
    const group = groups.get(key);
    if (group) group.push(row);
    else groups.set(key, [row]);
  }
  const documents = [...groups.values()].map((group) => buildDocument(group, columns, side));
  return { side, documents, missingColumns: [], trackNames };
}

// The bill form's name for the same reader.
export const parseDocumentRows = parseDocumentsFile;
