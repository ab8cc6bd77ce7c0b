// A ready document of an invoices or bills file as the transaction the books
// save: invoices and credit memos through the sales forms' line arithmetic
// (so a document saves with the tax the file printed, or not at all), bills
// and vendor credits as category lines against Accounts Payable.
import type { SplitInput, TrackingTags, TransactionInput } from '../ledger';
import { summarizeDocumentLines, type FormLine } from '../sales';
import type { ReadyDocument, ReadyLine } from './documentPlan';

export interface DocumentRate {
  id: number;
  rate_ppm: number;
  account_id: number;
}

// Category names (lower case) to the accounts the user chose for them.
export type CategoryAccounts = ReadonlyMap<string, number | null>;

export type LineTags = (line: ReadyLine, document: ReadyDocument) => TrackingTags;

export const NO_PAYABLE_ACCOUNT_TEXT = 'Add an Accounts Payable account to the Chart of Accounts first.';

const isCredit = (document: Pick<ReadyDocument, 'kind'>) => document.kind === 'credit_memo' || document.kind === 'vendor_credit';

function lineAccount(line: ReadyLine, categories: CategoryAccounts): number | null {
  return line.accountId ?? (line.category === null ? null : (categories.get(line.category.toLowerCase()) ?? null));
}

const failure = (document: ReadyDocument, reason: string) => new Error(`${document.number}: ${reason}`);

// The bill's category lines, each for its whole amount (a credit's turned
// positive), against the A/P account; the document is refused unless they
// make its total.
function billSplits(document: ReadyDocument, controlId: number | null, categories: CategoryAccounts, tagsFor: LineTags): SplitInput[] {
  const sign = isCredit(document) ? -1 : 1;
  const lines = document.lines.filter((l) => l.amount !== 0);
  const errors: string[] = [];
  if (controlId === null) errors.push(NO_PAYABLE_ACCOUNT_TEXT);
  if (lines.length === 0) errors.push('Add at least one line.');
  const splits: SplitInput[] = [];
  for (const line of lines) {
    const accountId = lineAccount(line, categories);
    if (accountId === null) {
      errors.push('Choose a category.');
      continue;
    }
    const memo = (line.description || line.item).trim();
    splits.push({ accountId, amount: sign * line.amount, ...(memo ? { memo } : {}), ...tagsFor(line, document) });
  }
  const total = splits.reduce((s, split) => s + split.amount, 0);
  if (errors.length === 0 && total <= 0) errors.push('The total must be greater than zero.');
  if (errors.length > 0) throw failure(document, errors[0]);
  if (total !== document.total) throw failure(document, 'the total came out different.');
  return [{ accountId: controlId as number, amount: -total }, ...splits];
}

function invoiceSplits(
  document: ReadyDocument,
  controlId: number | null,
  categories: CategoryAccounts,
  rate: DocumentRate | null,
  tagsFor: LineTags,
): SplitInput[] {
  const credit = isCredit(document);
  const lines: FormLine[] = document.lines.map((line, key) => {
    const words = (line.description || line.item).trim();
    if (line.note) return { key, accountId: null, description: words, quantity: '', rate: '', taxable: false, note: true };
    return {
      key,
      accountId: lineAccount(line, categories),
      description: words,
      quantity: line.quantity,
      rate: line.rate,
      taxable: line.taxable,
      note: false,
      productId: line.productId,
      ...tagsFor(line, document),
    };
  });
  const tax = rate && document.tax !== 0 ? { rateId: rate.id, ratePpm: rate.rate_ppm, accountId: rate.account_id } : null;
  const summary = summarizeDocumentLines(controlId, lines, tax, credit);
  const first = summary.errors[0];
  if (first) throw failure(document, credit ? first.replace('invoice', 'credit') : first);
  if (summary.total !== document.total || summary.tax !== document.tax) throw failure(document, 'the total came out different.');
  return summary.splits;
}

// The transaction of one ready document; fails with its number and why.
export function documentTransaction(
  document: ReadyDocument,
  controlId: number | null,
  categories: CategoryAccounts,
  rate: DocumentRate | null,
  tagsFor: LineTags,
): TransactionInput {
  const bill = document.kind === 'bill' || document.kind === 'vendor_credit';
  const splits = bill ? billSplits(document, controlId, categories, tagsFor) : invoiceSplits(document, controlId, categories, rate, tagsFor);
  const po = document.poNumber.trim();
  return {
    kind: document.kind,
    date: document.date as string,
    dueDate: document.dueDate,
    reference: document.number,
    memo: !bill && po ? `PO ${po}` : null,
    shipTo: document.kind === 'invoice' && document.shipTo.trim() ? document.shipTo.trim() : null,
    payeeId: document.payeeId,
    splits: isCredit(document) ? splits.map((s) => ({ ...s, amount: -s.amount })) : splits,
  };
}
