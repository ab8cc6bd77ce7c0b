// What the invoice form reads and works out as it fills, less its screen:
// the form's starting values from the document it edits, converts or
// copies; what choosing a customer, a product or an estimate puts in; and
// the customer's open credit offered on a new invoice.
import { formatDate, formatMoney, today } from '../format';
import { lastPriceForCustomer, type ProductRow } from '../inventory';
import type { PayeeRow, TransactionInput } from '../ledger';
import {
  customerCategory,
  dueDateAfter,
  estimateAsInvoice,
  linesFromSplits,
  negateSplits,
  newInvoiceLine,
  openCredits,
  startingRateId,
  termsUntil,
  type FormLine,
  type OpenDocument,
  type SalesMode,
} from '../sales';
import type { SalesFormData } from './salesFormData';

export interface InvoiceStart {
  customerId: number | null;
  number: string;
  date: string;
  terms: number | null;
  dueDate: string;
  lines: FormLine[];
  rateId: number | null;
  shipTo: string;
  delivery: string;
  reason: string;
  remember: boolean;
  memo: string;
}

// The form's first values. The source is the edited document, else the
// estimate being converted, else the document copied.
export function invoiceStart(input: {
  mode: SalesMode;
  data: SalesFormData;
  customers: readonly PayeeRow[];
  presetCustomerId: number | null;
  incomeDefault: number | null;
  editing: { txn: TransactionInput } | null;
  source: TransactionInput | null;
}): InvoiceStart {
  const { mode, data, editing, source } = input;
  const estimate = mode === 'estimate';
  const customer = input.customers.find((c) => c.id === (source?.payeeId ?? input.presetCustomerId)) ?? null;
  let lines: FormLine[] = [newInvoiceLine(customerCategory(customer, input.incomeDefault))];
  let rateId = startingRateId(customer, data.rates, data.defaultRateId);
  if (source) {
    const read = linesFromSplits(mode === 'credit_memo' ? negateSplits(source.splits) : source.splits);
    lines = read.lines.length > 0 ? read.lines : lines;
    // A converted or copied document bills nothing again.
    if (!editing) lines = lines.map((l) => ({ ...l, billedLine: null, billedTime: null }));
    rateId = read.taxRateId;
  }
  const date = editing?.txn.date ?? today();
  const terms = estimate ? null : editing ? (editing.txn.dueDate ? (termsUntil(editing.txn.date, editing.txn.dueDate) ?? 0) : null) : (customer?.terms_days ?? 0);
  const shipTo = source?.shipTo ?? (editing ? '' : (customer?.ship_address ?? ''));
  return {
    customerId: customer?.id ?? null,
    number: editing ? (editing.txn.reference ?? '') : data.nextNumber,
    date,
    terms,
    dueDate: editing?.txn.dueDate ?? (estimate ? dueDateAfter(date, data.naming.expiryDays) : terms !== null ? dueDateAfter(date, terms) : ''),
    lines,
    rateId,
    shipTo: shipTo ?? '',
    delivery: source?.delivery ?? '',
    reason: source?.noTaxReason ?? (!editing && customer?.tax_exempt ? 'exempt' : ''),
    remember: Boolean(customer?.ship_address && shipTo === customer.ship_address),
    memo: source?.memo ?? '',
  };
}

// The lines after the customer changed: those in no category, the old
// customer's or the default one take the new customer's category.
export function linesForCustomer(lines: readonly FormLine[], chosen: PayeeRow | null, previous: PayeeRow | null, incomeDefault: number | null): FormLine[] {
  const category = customerCategory(chosen, incomeDefault);
  const oldCategory = customerCategory(previous, incomeDefault);
  return lines.map((l) => (l.accountId === null || l.accountId === oldCategory || l.accountId === incomeDefault ? { ...l, accountId: category } : l));
}

// A line with the product chosen: its description, price, income account
// and taxable mark.
export function lineWithProduct(line: FormLine, product: ProductRow): FormLine {
  return {
    ...line,
    productId: product.id,
    description: product.description ?? '',
    rate: product.price !== null ? formatMoney(product.price, false) : line.rate,
    accountId: product.income_account_id ?? line.accountId,
    taxable: product.taxable === 1,
  };
}

// The customer's own last price of the product, when it differs from the
// product's, with the note that says where it came from.
export async function customerPrice(customer: PayeeRow, product: ProductRow, editingId: number | null): Promise<{ rate: string; note: string } | null> {
  const last = await lastPriceForCustomer(customer.id, product.id, editingId).catch(() => null);
  if (!last || last.unitPrice === product.price) return null;
  const fallback = product.price !== null ? ` (default ${formatMoney(product.price)})` : '';
  return {
    rate: formatMoney(last.unitPrice, false),
    note: `Note: ${formatMoney(last.unitPrice)} is ${customer.name}'s price from ${formatDate(last.date)}${fallback}.`,
  };
}

export type QuoteTaken = { use: 'link' } | { use: 'replace' | 'add'; lines: FormLine[]; rateId: number | null; memo: string | null };

// What an estimate gives the invoice it fills: only the link, or its lines
// (billing nothing again), its tax rate and its message. Null when it went.
export async function takenEstimate(estimateId: number, use: 'link' | 'replace' | 'add'): Promise<{ id: number; number: string; taken: QuoteTaken } | null> {
  const quote = await estimateAsInvoice(estimateId).catch(() => null);
  if (!quote) return null;
  const link = { id: quote.id, number: quote.txn.reference ?? '' };
  if (use === 'link') return { ...link, taken: { use } };
  const read = linesFromSplits(quote.txn.splits);
  const lines = read.lines.map((l) => ({ ...l, billedLine: null, billedTime: null }));
  return { ...link, taken: { use, lines, rateId: read.taxRateId, memo: quote.txn.memo ?? null } };
}

// The customer's open credit offered on a new plain invoice; none when
// nothing is open.
export async function creditOffer(customerId: number): Promise<{ credits: OpenDocument[]; total: number } | null> {
  const credits = await openCredits('credit_memo', customerId, null);
  const total = credits.reduce((sum, c) => sum + c.open, 0);
  return total > 0 ? { credits, total } : null;
}
