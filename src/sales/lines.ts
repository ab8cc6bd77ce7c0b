// The lines of a sales document (invoice, credit memo or estimate) and the
// arithmetic every document form shares: line amounts, errors, subtotal, sales
// tax and total, the splits a document saves, and the lines a saved document
// edits again. Pure: no database access.
import { formatMoney, parseMoney } from '../format';
import type { SplitInput } from './types';

export interface FormLine {
  key: number;
  accountId: number | null; // the income category
  description: string;
  quantity: string; // as typed; empty counts as 1
  rate: string; // as typed, read as money
  taxable: boolean;
  note: boolean; // a description-only line under the item above
  productId?: number | null;
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
  billedLine?: number | null; // the billable cost split this line bills
  billedTime?: number | null; // the time entry this line bills
}

// The document's tax rate: at most one of lineRates (automatic tax, one rate
// per form line) and fixedTax (the tax saved with the document, kept as is).
export interface TaxSpec {
  rateId: number;
  ratePpm: number;
  accountId: number;
  lineRates?: ReadonlyArray<number | null | undefined>;
  fixedTax?: number;
}

export interface DocumentSummary {
  splits: SplitInput[]; // empty unless the document can be saved
  preview: SplitInput[]; // the same splits even when it can't
  subtotal: number;
  taxableAmount: number;
  tax: number;
  total: number;
  amounts: (number | null)[];
  lineErrors: (string | null)[];
  errors: string[];
  canSave: boolean;
}

let lastKey = 0;
export const nextLineKey = (): number => ++lastKey;

export function newInvoiceLine(accountId: number | null = null): FormLine {
  return { key: nextLineKey(), accountId, description: '', quantity: '1', rate: '', taxable: true, note: false };
}

export function newNoteLine(): FormLine {
  return { key: nextLineKey(), accountId: null, description: '', quantity: '', rate: '', taxable: false, note: true };
}

export const TERMS_PRESETS: ReadonlyArray<{ days: number; label: string }> = [
  { days: 0, label: 'Due on receipt' },
  { days: 15, label: 'Net 15' },
  { days: 30, label: 'Net 30' },
  { days: 60, label: 'Net 60' },
];

export function termsLabel(days: number): string {
  return days === 0 ? 'Due on receipt' : `Net ${days}`;
}

export type DocumentStatus = 'paid' | 'overdue' | 'partial' | 'open';

export const DOCUMENT_STATUS_LABELS: Readonly<Record<DocumentStatus, string>> = {
  paid: 'Paid',
  overdue: 'Overdue',
  partial: 'Partially paid',
  open: 'Open',
};

export function documentStatus(total: number, paid: number, dueDate: string | null | undefined, today: string): DocumentStatus {
  if (paid >= total) return 'paid';
  if (dueDate && dueDate < today) return 'overdue';
  if (paid > 0) return 'partial';
  return 'open';
}

const QUANTITY = /^-?(?:\d+(?:\.\d+)?|\.\d+)$/;

// The typed quantity without spaces and commas, when it is a plain decimal.
function quantityText(text: string): string | null {
  const cleaned = text.replace(/[\s,]/g, '');
  if (cleaned === '') return '1';
  return QUANTITY.test(cleaned) ? cleaned : null;
}

export function parseQuantity(text: string): number | null {
  const cleaned = quantityText(text);
  return cleaned === null ? null : Number(cleaned);
}

const floorDiv = (a: bigint, b: bigint): bigint => (a >= 0n ? a / b : -((-a + b - 1n) / b));

// quantity × rate in whole cents, halves toward positive infinity, computed
// exactly on the typed decimals (1.005 × 1.00 is 1.01, not 1.00).
export function lineAmount(line: Pick<FormLine, 'quantity' | 'rate'>): number | null {
  const quantity = quantityText(line.quantity);
  if (quantity === null || line.rate.trim() === '') return null;
  const rate = parseMoney(line.rate);
  if (rate === null) return null;
  const [whole, decimals = ''] = quantity.replace('-', '').split('.');
  const scale = 10n ** BigInt(decimals.length);
  const magnitude = BigInt(whole || '0') * scale + BigInt(decimals || '0');
  const numerator = (quantity.startsWith('-') ? -magnitude : magnitude) * BigInt(rate);
  const cents = floorDiv(2n * numerator + scale, 2n * scale);
  const value = Number(cents);
  return Number.isSafeInteger(value) ? value : null;
}

// Sales tax on an amount in cents at a rate in parts per million: halves up,
// and none on an amount of zero or less.
export function salesTaxOn(amount: number, ppm: number): number {
  if (amount <= 0) return 0;
  return Number((BigInt(amount) * BigInt(ppm) * 2n + 1_000_000n) / 2_000_000n);
}

const hasText = (text: string) => text.trim() !== '';
const hasProduct = (line: FormLine) => line.productId !== null && line.productId !== undefined;

export function isBlankLine(line: FormLine): boolean {
  if (hasText(line.description)) return false;
  return line.note || (!hasText(line.rate) && !hasProduct(line));
}

function isFreeLine(line: FormLine): boolean {
  const quantity = parseQuantity(line.quantity);
  return (
    parseMoney(line.rate) === 0 && quantity !== null && quantity > 0 && (hasProduct(line) || hasText(line.description))
  );
}

function lineError(line: FormLine, amount: number | null): string | null {
  if (parseQuantity(line.quantity) === null) return 'Enter a valid quantity.';
  if (amount === null) return hasText(line.rate) ? 'Enter a valid rate.' : "Enter a rate, or 0 if it's free.";
  if (amount === 0 && !isFreeLine(line)) return 'This line comes to zero.';
  if (line.accountId === null) return 'Choose an income category.';
  return null;
}

function incomeSplit(line: FormLine, amount: number, taxable: boolean): SplitInput {
  const split: SplitInput = {
    accountId: line.accountId as number,
    amount: -amount,
    memo: line.description.trim() || null,
    quantity: parseQuantity(line.quantity),
    unitPrice: parseMoney(line.rate),
    taxable,
  };
  if (hasProduct(line)) split.productId = line.productId;
  for (const tag of ['projectId', 'track1Id', 'track2Id'] as const) if (line[tag] != null) split[tag] = line[tag];
  if (line.billedLine != null) split.billedCostId = line.billedLine;
  if (line.billedTime != null) split.billedTimeId = line.billedTime;
  return split;
}

function documentErrors(
  receivableAccountId: number | null,
  subtotal: number,
  total: number,
  anySplit: boolean,
  positiveTotalRequired: boolean,
  anyLineError: boolean,
): string[] {
  const errors: string[] = [];
  if (receivableAccountId === null) errors.push('Add an Accounts Receivable account to the Chart of Accounts first.');
  if (subtotal === 0 && !anySplit) errors.push('Add at least one line.');
  else if (positiveTotalRequired && total <= 0) errors.push('The invoice total must be greater than zero.');
  else if (total < 0) errors.push("The invoice total can't be below zero.");
  if (anyLineError) errors.push('Fix the highlighted lines.');
  return errors;
}

export function summarizeDocumentLines(
  receivableAccountId: number | null,
  lines: ReadonlyArray<FormLine>,
  tax: TaxSpec | null,
  positiveTotalRequired = false,
): DocumentSummary {
  const amounts: (number | null)[] = [];
  const lineErrors: (string | null)[] = [];
  const income: SplitInput[] = [];
  let subtotal = 0;
  let taxableAmount = 0;
  let perLineTax = 0;
  lines.forEach((line, index) => {
    if (isBlankLine(line)) {
      amounts.push(null);
      lineErrors.push(null);
      return;
    }
    if (line.note) {
      const above = income[income.length - 1];
      if (above) above.memo = `${above.memo ?? ''}\n${line.description.trim()}`;
      amounts.push(null);
      const earlierError = lineErrors.some((error) => error !== null);
      lineErrors.push(above || earlierError ? null : 'A note goes under an item; move an item above it.');
      return;
    }
    const amount = lineAmount(line);
    const error = lineError(line, amount);
    amounts.push(amount);
    lineErrors.push(error);
    if (error !== null || amount === null) return;
    subtotal += amount;
    const lineRate = tax?.lineRates ? (tax.lineRates[index] ?? 0) : null;
    const taxable = lineRate === null ? line.taxable : lineRate > 0;
    if (taxable) {
      taxableAmount += amount;
      if (lineRate !== null) perLineTax += salesTaxOn(amount, lineRate);
    }
    income.push(incomeSplit(line, amount, taxable));
  });

  let taxAmount = 0;
  if (tax) {
    if (tax.fixedTax !== undefined) taxAmount = tax.fixedTax;
    else if (tax.lineRates) taxAmount = perLineTax;
    else taxAmount = salesTaxOn(taxableAmount, tax.ratePpm);
  }
  const taxSplits: SplitInput[] =
    tax && taxAmount !== 0 ? [{ accountId: tax.accountId, amount: -taxAmount, memo: 'Sales tax', taxRateId: tax.rateId }] : [];
  const total = subtotal + taxAmount;
  const anyLineError = lineErrors.some((error) => error !== null);
  const errors = documentErrors(
    receivableAccountId,
    subtotal,
    total,
    income.length + taxSplits.length > 0,
    positiveTotalRequired,
    anyLineError,
  );

  let preview: SplitInput[] = [];
  if (receivableAccountId !== null && income.length > 0) {
    const receivable: SplitInput = { accountId: receivableAccountId, amount: total };
    if (total === 0) receivable.unitPrice = 0;
    preview = [receivable, ...income, ...taxSplits];
  }
  const canSave = errors.length === 0;
  return {
    splits: canSave ? preview : [],
    preview,
    subtotal,
    taxableAmount,
    tax: taxAmount,
    total,
    amounts,
    lineErrors,
    errors,
    canSave,
  };
}

// The lines and tax rate of a saved document (a credit memo's splits negated
// first): every split after the receivable one that is not the tax becomes a
// line, and each further line of its memo a note under it.
export function linesFromSplits(splits: ReadonlyArray<SplitInput>): { lines: FormLine[]; taxRateId: number | null } {
  const rest = splits.slice(1);
  const taxRateId = rest.find((split) => split.taxRateId != null)?.taxRateId ?? null;
  const lines: FormLine[] = [];
  for (const split of rest) {
    if (split.taxRateId != null) continue;
    const [first = '', ...more] = (split.memo ?? '').split('\n');
    lines.push({
      key: nextLineKey(),
      accountId: split.accountId,
      description: first,
      quantity: split.quantity != null ? String(split.quantity) : '1',
      rate: formatMoney(split.unitPrice ?? -split.amount, false),
      taxable: split.taxable ?? true,
      note: false,
      productId: split.productId ?? null,
      projectId: split.projectId ?? null,
      track1Id: split.track1Id ?? null,
      track2Id: split.track2Id ?? null,
      billedLine: split.billedCostId ?? null,
      billedTime: split.billedTimeId ?? null,
    });
    for (const text of more) lines.push({ ...newNoteLine(), description: text });
  }
  return { lines, taxRateId };
}

export interface AccountForLines {
  id: number;
  subtype?: string | null;
  is_active?: number | boolean | null;
}

export interface RateForLines {
  id: number;
  rate_ppm: number;
  account_id: number;
}

// The invoice line builder for other screens (moving in open invoices): the
// summary of the lines on the first active receivable account, with the rate's
// tax. A credit memo must come to more than zero and its messages say
// "credit"; its splits are an invoice's, for the caller to negate.
export function invoiceLines(
  accounts: ReadonlyArray<AccountForLines>,
  lines: ReadonlyArray<FormLine>,
  rate: RateForLines | null,
  credit = false,
): { canSave: boolean; errors: string[]; splits: SplitInput[]; total: number; tax: number } {
  const receivable = accounts.find((account) => account.subtype === 'receivable' && Boolean(account.is_active ?? 1));
  const tax = rate ? { rateId: rate.id, ratePpm: rate.rate_ppm, accountId: rate.account_id } : null;
  const summary = summarizeDocumentLines(receivable?.id ?? null, lines, tax, credit);
  const errors = credit ? summary.errors.map((error) => error.replace('invoice', 'credit')) : summary.errors;
  return { canSave: summary.canSave, errors, splits: summary.splits, total: summary.total, tax: summary.tax };
}
