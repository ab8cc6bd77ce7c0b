// The ledger's words: account classes and what a debit or credit does to
// each, the names of transaction and product kinds, and the titles the
// screens give a transaction. Nothing here reads the books.
import { formatDate } from '../format';

export type AccountType = 'asset' | 'liability' | 'equity' | 'income' | 'expense';

// The order of account pickers and of the chart of accounts.
export const ACCOUNT_CLASSES: readonly AccountType[] = ['asset', 'liability', 'equity', 'income', 'expense'];

export const CLASS_LABELS: Readonly<Record<AccountType, string>> = {
  asset: 'Assets',
  liability: 'Liabilities',
  equity: 'Equity',
  income: 'Income',
  expense: 'Expenses',
};

export const TRANSACTION_KIND_LABELS: Readonly<Record<string, string>> = {
  journal: 'Journal entry',
  transfer: 'Transfer',
  expense: 'Expense',
  deposit: 'Deposit',
  card_credit: 'Credit card credit',
  invoice: 'Invoice',
  payment: 'Payment',
  bill: 'Bill',
  bill_payment: 'Bill payment',
  credit_memo: 'Credit memo',
  refund: 'Refund',
  vendor_credit: 'Vendor credit',
  vendor_refund: 'Vendor refund',
  paycheck: 'Paycheck',
  build: 'Build',
  stock_adjustment: 'Stock adjustment',
};

// The kinds whose payment applications come with the transaction when it is
// opened for editing.
export const APPLYING_KINDS: readonly string[] = [
  'payment',
  'bill_payment',
  'credit_memo',
  'refund',
  'vendor_credit',
  'vendor_refund',
];

export const PRODUCT_KIND_LABELS: Readonly<Record<string, string>> = {
  product: 'Product',
  service: 'Service',
  material: 'Material',
};

export const PRODUCT_KIND_HINTS: Readonly<Record<string, string>> = {
  product: 'Something you sell.',
  service: 'Work you sell, like labor or delivery: no materials or stock.',
  material: 'Something you buy and use to make what you sell. Never on an invoice.',
};

export interface Meaning {
  increase: string;
  decrease: string;
}

export const CLASS_MEANINGS: Readonly<Record<AccountType, Meaning>> = {
  asset: { increase: 'you have more', decrease: 'you have less' },
  liability: { increase: 'you owe', decrease: 'you owe less' },
  equity: { increase: "owner's stake grows", decrease: "owner's stake shrinks" },
  income: { increase: 'your income', decrease: 'less income' },
  expense: { increase: 'your spending', decrease: 'less spending' },
};

export const SUBTYPE_MEANINGS: Readonly<Record<string, Meaning>> = {
  bank: { increase: 'money coming in', decrease: 'money going out' },
  receivable: { increase: 'customer owes you', decrease: 'customer owes you less' },
  payable: { increase: 'you owe vendors', decrease: 'you owe vendors less' },
  credit_card: { increase: 'card balance grows', decrease: 'card balance shrinks' },
};

const debitNormal = (type: string) => type === 'asset' || type === 'expense';

// +1 where a debit raises the balance (assets, expenses), -1 elsewhere: a
// balance times this sign reads the way the account is usually read.
export function classSign(type: string): 1 | -1 {
  return debitNormal(type) ? 1 : -1;
}

export const isBankOrCard = (a: { subtype?: string | null }) => a.subtype === 'bank' || a.subtype === 'credit_card';
export const isBalanceSheetType = (a: { type: string }) =>
  a.type === 'asset' || a.type === 'liability' || a.type === 'equity';
export const isReceivableOrPayable = (a: { subtype?: string | null }) =>
  a.subtype === 'receivable' || a.subtype === 'payable';

export interface TrackingTags {
  projectId?: number;
  track1Id?: number;
  track2Id?: number;
}

// The line's project and tracking options, each only when set.
export function trackingTags(line: {
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
}): TrackingTags {
  const tags: TrackingTags = {};
  if (line.projectId !== null && line.projectId !== undefined) tags.projectId = line.projectId;
  if (line.track1Id !== null && line.track1Id !== undefined) tags.track1Id = line.track1Id;
  if (line.track2Id !== null && line.track2Id !== undefined) tags.track2Id = line.track2Id;
  return tags;
}

export function kindLabel(kind: string | null | undefined): string {
  return (kind && TRANSACTION_KIND_LABELS[kind]) || kind || 'Transaction';
}

// "Invoice 1042", else "Expense of 03/04/2025", else the kind's label. The
// reference and date may come straight from stored rows.
export function transactionTitle(kind: string, reference?: unknown, date?: unknown): string {
  const label = kindLabel(kind);
  const ref = reference === null || reference === undefined ? '' : String(reference);
  if (ref !== '') return `${label} ${ref}`;
  if (date) return `${label} of ${formatDate(String(date))}`;
  return label;
}
