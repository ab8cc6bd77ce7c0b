// The voucher check sheet as data: where each field sits on US letter paper
// (inches from the top left), what it says, and the two stubs under the check.
// The page that prints it only places these boxes.
import { readStored, writeStored } from '../companyData';
import { formatDate, formatMoney } from '../format';
import { invoke, shellMode } from '../shell';
import { COMPUTER_WORD } from '../ui';
import type { CheckStub, CheckToPrint, StubBill } from './checks';

export const CHECK_ALIGNMENT_KEY = 'wendrosil.checkAlignment';
export const CHECKS_PRINT_COMPANY_KEY = 'wendrosil.checksPrintCompany';
export const STUB_ROW_LIMIT = 12;

const ONES = [
  '', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
  'eleven', 'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen',
];
const TENS = ['', '', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];
const SCALES = ['', 'thousand', 'million', 'billion'];

function groupInWords(g: number): string {
  const parts: string[] = [];
  if (g >= 100) parts.push(`${ONES[Math.floor(g / 100)]} hundred`);
  const r = g % 100;
  if (r >= 20) parts.push(TENS[Math.floor(r / 10)] + (r % 10 ? `-${ONES[r % 10]}` : ''));
  else if (r >= 1) parts.push(ONES[r]);
  return parts.join(' ');
}

// The written amount of a check: "One thousand two hundred thirty-four and
// 56/100". The sign is dropped; a check is never negative.
export function amountInWords(cents: number): string {
  const t = Math.abs(Math.round(cents));
  let dollars = Math.floor(t / 100);
  const groups: string[] = [];
  for (let k = 0; dollars > 0; k++, dollars = Math.floor(dollars / 1000)) {
    const g = dollars % 1000;
    if (g > 0) groups.unshift(SCALES[k] ? `${groupInWords(g)} ${SCALES[k]}` : groupInWords(g));
  }
  const text = groups.length === 0 ? 'zero' : groups.join(' ');
  return `${text[0].toUpperCase()}${text.slice(1)} and ${String(t % 100).padStart(2, '0')}/100`;
}

export interface Alignment {
  right: number;
  down: number;
}

// Hundredths of an inch, whole, from −100 to 100.
function clampHundredths(value: unknown): number {
  const n = Math.round(Number(value));
  return Number.isFinite(n) ? Math.max(-100, Math.min(100, n)) : 0;
}

export function readAlignment(): Alignment {
  try {
    const stored = JSON.parse(readStored(CHECK_ALIGNMENT_KEY) ?? 'null') as Partial<Alignment> | null;
    return { right: clampHundredths(stored?.right), down: clampHundredths(stored?.down) };
  } catch {
    return { right: 0, down: 0 };
  }
}

// Typed inches kept as hundredths.
export function alignmentFromInches(right: number, down: number): Alignment {
  return { right: clampHundredths(right * 100), down: clampHundredths(down * 100) };
}

export function storeAlignment(alignment: Alignment): void {
  writeStored(CHECK_ALIGNMENT_KEY, JSON.stringify({ right: clampHundredths(alignment.right), down: clampHundredths(alignment.down) }));
}

export function readPrintCompany(): boolean {
  return readStored(CHECKS_PRINT_COMPANY_KEY) === '1';
}

export function storePrintCompany(on: boolean): void {
  writeStored(CHECKS_PRINT_COMPANY_KEY, on ? '1' : '0');
}

export interface CheckSheet {
  check: CheckToPrint;
  number: string | null;
}

export interface PlacedField {
  field: 'company' | 'number' | 'date' | 'payee' | 'amount' | 'words' | 'address' | 'memo';
  left: number;
  top: number;
  width: number;
  lines: string[];
  pt: number;
  weight?: 600 | 700;
  align?: 'right';
  // Filled with asterisks to the end of the box, so nothing can be added.
  filler?: boolean;
}

export interface StubLayout {
  left: number;
  top: number;
  width: number;
  height: number;
  head: { payee: string; date: string; number: string | null };
  foot: { account: string; amount: string };
  body: CheckStub & { more?: number };
}

export interface SheetLayout {
  shiftRight: number;
  shiftDown: number;
  fields: PlacedField[];
  stubs: StubLayout[];
}

export interface CompanyOnCheck {
  name: string;
  address: string | null;
}

const lines = (text: string | null | undefined) => (text ?? '').split(/\r?\n/);

// The bills stub lists at most twelve bills and counts the rest.
function stubBody(stub: CheckStub): CheckStub & { more?: number } {
  if (stub.kind === 'bills' && stub.bills.length > STUB_ROW_LIMIT) {
    return { kind: 'bills', bills: stub.bills.slice(0, STUB_ROW_LIMIT) as StubBill[], more: stub.bills.length - STUB_ROW_LIMIT };
  }
  if (stub.kind === 'lines') return { kind: 'lines', lines: stub.lines.slice(0, STUB_ROW_LIMIT) };
  return stub;
}

export function sheetLayout(sheet: CheckSheet, alignment: Alignment, company: CompanyOnCheck | null): SheetLayout {
  const { check, number } = sheet;
  const fields: PlacedField[] = [];
  if (company) {
    fields.push({ field: 'company', left: 0.45, top: 0.35, width: 3.6, lines: [company.name, ...(company.address ? lines(company.address) : [])], pt: 11, weight: 700 });
  }
  if (number) fields.push({ field: 'number', left: 7.2, top: 0.35, width: 0.9, lines: [number], pt: 10, align: 'right' });
  fields.push(
    { field: 'date', left: 6.65, top: 0.72, width: 1.5, lines: [formatDate(check.date)], pt: 10.5 },
    { field: 'payee', left: 0.95, top: 1.2, width: 5.4, lines: [check.payee], pt: 11.5, weight: 600 },
    { field: 'amount', left: 6.8, top: 1.2, width: 1.3, lines: [`**${formatMoney(check.amount, false)}`], pt: 11.5, weight: 600, align: 'right' },
    { field: 'words', left: 0.45, top: 1.56, width: 6.2, lines: [amountInWords(check.amount)], pt: 10.5, filler: true },
    { field: 'address', left: 0.95, top: 1.92, width: 3.6, lines: [check.payee, ...(check.address ? lines(check.address) : [])], pt: 10 },
  );
  if (check.memo?.trim()) fields.push({ field: 'memo', left: 0.6, top: 2.88, width: 3.4, lines: [check.memo], pt: 10 });
  const stub = (top: number): StubLayout => ({
    left: 0.45,
    top,
    width: 7.6,
    height: 2.8,
    head: { payee: check.payee, date: formatDate(check.date), number: number ? `Check ${number}` : null },
    foot: { account: check.account_name, amount: `$${formatMoney(check.amount, false)}` },
    body: stubBody(check.stub),
  });
  return { shiftRight: alignment.right / 100, shiftDown: alignment.down / 100, fields, stubs: [stub(3.85), stub(7.35)] };
}

export function alignmentTestCheck(today: string): CheckToPrint {
  return {
    id: 0,
    kind: 'expense',
    date: today,
    reference: null,
    payee: 'Sample Payee',
    account_id: 0,
    amount: 123456,
    memo: 'Alignment test',
    address: '123 Main Street\nAnytown, ST 12345',
    account_name: 'Checking',
    stub: { kind: 'lines', lines: [{ account: 'Sample category', memo: 'Alignment test', amount: 123456 }] },
  };
}

// The CSS page rule the print job takes its paper from: US letter, no
// margins, whatever paper the print dialog used last.
export const CHECK_PAGE_STYLE = '@page { size: letter portrait; margin: 0; }';

export const ALIGNMENT_TITLE = `Alignment on this ${COMPUTER_WORD}`;
const PRINTING_CLASS = 'printing-checks';
const PAGE_STYLE_ID = 'check-page-style';

// Check sheets print alone, on letter paper without margins: everything else
// on the page is hidden while the body carries the class.
export function enterCheckPrintMode(): void {
  document.body.classList.add(PRINTING_CLASS);
  if (document.getElementById(PAGE_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = PAGE_STYLE_ID;
  style.textContent = CHECK_PAGE_STYLE;
  document.head.append(style);
}

export function leaveCheckPrintMode(): void {
  document.body.classList.remove(PRINTING_CLASS);
  document.getElementById(PAGE_STYLE_ID)?.remove();
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// Prints the sheets already rendered: after a frame and a moment for layout,
// through the window's print panel, or the web view's own print without one
// (always so in browser mode, which has no print panel to ask for).
export async function printCheckSheets(title: string): Promise<void> {
  await nextFrame();
  await new Promise((resolve) => setTimeout(resolve, 50));
  enterCheckPrintMode();
  if (shellMode() === 'browser') {
    window.print();
    return;
  }
  try {
    await invoke('print_window', { landscape: false, title, footer: null, coverPage: false, paper: 'letter' });
  } catch {
    window.print();
  }
}
