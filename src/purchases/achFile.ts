// The NACHA payment file a bank takes for ACH credits: 94-character records
// joined by CR LF, blocked to tens with "9" fillers. Building is a pure
// function of its input and runs in one pass over the entries, so a file of
// many thousand payments costs no more than writing its lines.
import { addDays, parseIsoDate, toIsoDate } from '../format';
import { isValidRoutingNumber } from '../secure';

export interface AchOrigin {
  bankName: string;
  bankRouting: string;
  companyId: string;
  immediateOrigin: string;
  companyName: string;
  balanced: boolean;
  offsetAccount: string;
  offsetType: 'checking' | 'savings';
}

export interface AchEntry {
  routing: string;
  account: string;
  accountType: 'checking' | 'savings';
  amount: number;
  name: string;
  id: string;
  // A payee that is not an employee: its credit goes in the CCD batch.
  business: boolean;
  remittance?: string | null;
}

export interface AchFileInput {
  origin: AchOrigin;
  description: string;
  effectiveDate: string;
  createdAt: Date;
  fileIdModifier: string;
  entries: AchEntry[];
}

export const DEFAULT_ACH_DESCRIPTION = 'VENDOR PAY';
const RECORD_LENGTH = 94;
const BLOCKING_FACTOR = 10;
const HASH_MODULUS = 10_000_000_000;
const MAX_AMOUNT = 9_999_999_999;
// The batch and file control records hold totals in 12 digits.
const MAX_FILE_TOTAL = 999_999_999_999;
const FILE_ID_LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

// Bank files allow only this much of ASCII; accents are taken off first so
// "Café" is written CAFE rather than CAF.
export function achText(value: string | null | undefined, width: number): string {
  const cleaned = (value ?? '')
    .normalize('NFKD')
    .replace(/[^\x20-\x7e]/g, '')
    .replace(/[^A-Za-z0-9 .,&'/()#-]/g, '')
    .toUpperCase();
  return cleaned.slice(0, width).padEnd(width, ' ');
}

export function achDigits(value: number | string | null | undefined, width: number): string {
  const digits = String(value ?? '').replace(/\D/g, '');
  return digits.slice(-width).padStart(width, '0');
}

export function achDate(iso: string): string {
  return iso.slice(2, 4) + iso.slice(5, 7) + iso.slice(8, 10);
}

function compact(value: string | null | undefined): string {
  return (value ?? '').replace(/[\s-]/g, '');
}

// Something a bank can show: at least one letter or digit once the file's
// character filter has run.
function readableInFile(value: string | null | undefined, width: number): boolean {
  return /[A-Z0-9]/.test(achText(value, width));
}

function routingPrefix(routing: string): string {
  return achDigits(routing, 9).slice(0, 8);
}

const pad2 = (n: number) => String(n).padStart(2, '0');

function fileHeader(input: AchFileInput): string {
  const { origin, createdAt } = input;
  const immediateOrigin = achText(origin.immediateOrigin.trim(), 10).trimEnd().padStart(10, ' ');
  return [
    '1',
    '01',
    ` ${achDigits(origin.bankRouting, 9)}`,
    immediateOrigin,
    achDate(toIsoDate(createdAt)),
    pad2(createdAt.getHours()) + pad2(createdAt.getMinutes()),
    achText(input.fileIdModifier, 1),
    '094',
    '10',
    '1',
    achText(origin.bankName, 23),
    achText(origin.companyName, 23),
    ' '.repeat(8),
  ].join('');
}

interface Batch {
  serviceClass: string;
  entryClass: 'CCD' | 'PPD';
  number: number;
}

function batchHeader(input: AchFileInput, batch: Batch): string {
  const { origin } = input;
  return [
    '5',
    batch.serviceClass,
    achText(origin.companyName, 16),
    ' '.repeat(20),
    achText(origin.companyId.trim(), 10),
    batch.entryClass,
    achText(input.description, 10),
    ' '.repeat(6),
    achDate(input.effectiveDate),
    ' '.repeat(3),
    '1',
    routingPrefix(origin.bankRouting),
    achDigits(batch.number, 7),
  ].join('');
}

interface Detail {
  code: string;
  routing: string;
  account: string;
  amount: number;
  id: string;
  name: string;
  addenda: boolean;
  trace: string;
}

function entryDetail(detail: Detail): string {
  const routing = achDigits(detail.routing, 9);
  return [
    '6',
    detail.code,
    routing.slice(0, 8),
    routing.slice(8),
    achText(compact(detail.account), 17),
    achDigits(detail.amount, 10),
    achText(detail.id, 15),
    achText(detail.name, 22),
    '  ',
    detail.addenda ? '1' : '0',
    detail.trace,
  ].join('');
}

function addendaRecord(remittance: string, trace: string): string {
  return `705${achText(remittance, 80)}0001${trace.slice(-7)}`;
}

interface BatchTotals {
  count: number;
  hash: number;
  debit: number;
  credit: number;
}

function batchControl(input: AchFileInput, batch: Batch, totals: BatchTotals): string {
  return [
    '8',
    batch.serviceClass,
    achDigits(totals.count, 6),
    achDigits(totals.hash % HASH_MODULUS, 10),
    achDigits(totals.debit, 12),
    achDigits(totals.credit, 12),
    achText(input.origin.companyId.trim(), 10),
    ' '.repeat(19),
    ' '.repeat(6),
    routingPrefix(input.origin.bankRouting),
    achDigits(batch.number, 7),
  ].join('');
}

// The file's text. The input is assumed to have passed validateAchFile.
export function buildAchFile(input: AchFileInput): string {
  const { origin } = input;
  const odfi = routingPrefix(origin.bankRouting);
  const records: string[] = [fileHeader(input)];
  const file: BatchTotals = { count: 0, hash: 0, debit: 0, credit: 0 };
  let trace = 0;
  let batchNumber = 0;
  const nextTrace = () => odfi + achDigits(++trace, 7);

  const groups: [Batch['entryClass'], AchEntry[]][] = [
    ['CCD', input.entries.filter((e) => e.business)],
    ['PPD', input.entries.filter((e) => !e.business)],
  ];
  for (const [entryClass, entries] of groups) {
    if (entries.length === 0) continue;
    const batch: Batch = { serviceClass: origin.balanced ? '200' : '220', entryClass, number: ++batchNumber };
    const totals: BatchTotals = { count: 0, hash: 0, debit: 0, credit: 0 };
    records.push(batchHeader(input, batch));
    for (const entry of entries) {
      const remittance = entryClass === 'CCD' ? (entry.remittance ?? '').trim() : '';
      const traceNumber = nextTrace();
      records.push(
        entryDetail({
          code: entry.accountType === 'savings' ? '32' : '22',
          routing: entry.routing,
          account: entry.account,
          amount: entry.amount,
          id: entry.id,
          name: entry.name,
          addenda: remittance !== '',
          trace: traceNumber,
        }),
      );
      totals.count += 1;
      totals.hash += Number(routingPrefix(entry.routing));
      totals.credit += entry.amount;
      if (remittance !== '') {
        records.push(addendaRecord(remittance, traceNumber));
        totals.count += 1;
      }
    }
    if (origin.balanced) {
      records.push(
        entryDetail({
          code: origin.offsetType === 'savings' ? '37' : '27',
          routing: origin.bankRouting,
          account: origin.offsetAccount,
          amount: totals.credit,
          id: 'OFFSET',
          name: origin.companyName,
          addenda: false,
          trace: nextTrace(),
        }),
      );
      totals.count += 1;
      totals.hash += Number(odfi);
      totals.debit = totals.credit;
    }
    records.push(batchControl(input, batch, totals));
    file.count += totals.count;
    file.hash += totals.hash;
    file.debit += totals.debit;
    file.credit += totals.credit;
  }

  const blocks = Math.ceil((records.length + 1) / BLOCKING_FACTOR);
  records.push(
    [
      '9',
      achDigits(batchNumber, 6),
      achDigits(blocks, 6),
      achDigits(file.count, 8),
      achDigits(file.hash % HASH_MODULUS, 10),
      achDigits(file.debit, 12),
      achDigits(file.credit, 12),
      ' '.repeat(39),
    ].join(''),
  );
  const filler = '9'.repeat(RECORD_LENGTH);
  while (records.length % BLOCKING_FACTOR !== 0) records.push(filler);
  return `${records.join('\r\n')}\r\n`;
}

const UP_TO_TEN = /^[A-Za-z0-9 ]{1,10}$/;

// Everything that would make the bank refuse the file, in the order the
// settings form shows them; empty when the file can be built.
export function validateAchFile(input: AchFileInput): string[] {
  const { origin } = input;
  const messages: string[] = [];
  if (!isValidRoutingNumber(origin.bankRouting)) messages.push("Your bank's routing number isn't valid.");
  if (origin.bankName.trim() === '') messages.push("Enter your bank's name.");
  if (!UP_TO_TEN.test(origin.companyId.trim())) messages.push('The company ID from your bank is up to 10 letters or digits.');
  if (!UP_TO_TEN.test(origin.immediateOrigin.trim())) {
    messages.push('The immediate origin from your bank is up to 10 letters or digits.');
  }
  // A name or description the file's character filter empties would reach
  // the bank as blanks, which banks reject.
  if (!readableInFile(origin.companyName, 16)) messages.push('Enter your company name for the file.');
  if (!readableInFile(input.description, 10)) messages.push('Enter the description vendors see (letters or digits).');
  if (origin.balanced && !/^\d{4,17}$/.test(compact(origin.offsetAccount))) {
    messages.push('For a balanced file, enter your own account number (4 to 17 digits).');
  }
  if (!/^\d{4}-\d{2}-\d{2}$/.test(input.effectiveDate)) messages.push('Choose the date the money should arrive.');
  if (input.entries.length === 0) messages.push('Choose at least one payment.');
  for (const entry of input.entries) {
    const name = entry.name.trim() || 'A payment';
    if (!readableInFile(entry.name, 22)) messages.push(`${name}: the name needs letters A to Z or digits.`);
    if (!isValidRoutingNumber(entry.routing)) messages.push(`${name}: the routing number isn't valid.`);
    if (!/^\d{4,17}$/.test(compact(entry.account))) messages.push(`${name}: the account number should be 4 to 17 digits.`);
    if (!(Number.isSafeInteger(entry.amount) && entry.amount > 0 && entry.amount <= MAX_AMOUNT)) {
      messages.push(`${name}: the amount must be more than zero and under $100 million.`);
    }
  }
  // Each amount fits its field, but a hundred large ones would overflow the
  // totals and the bank would read a wrong file total.
  const total = input.entries.reduce((sum, entry) => sum + (Number.isFinite(entry.amount) ? entry.amount : 0), 0);
  if (total > MAX_FILE_TOTAL) messages.push("The file's total must be under $10 billion. Put some of these payments in another file.");
  return messages;
}

// The first weekday after the given local date (ISO); the default day the
// money arrives. Dates are taken at noon so a daylight-saving change never
// moves them to another day.
export function nextWeekday(todayIso: string): string {
  let day = addDays(todayIso, 1);
  for (;;) {
    const noon = parseIsoDate(day);
    noon.setHours(12);
    const weekday = noon.getDay();
    if (weekday !== 0 && weekday !== 6) return day;
    day = addDays(day, 1);
  }
}

// The letter that tells apart files made on one day: A for the first, then
// B, C, and round again after Z.
export function fileIdModifier(filesMadeThatDay: number): string {
  return FILE_ID_LETTERS[((filesMadeThatDay % 26) + 26) % 26];
}
