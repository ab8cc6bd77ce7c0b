// Bills read from a bills file, ready for the bill form to fill in one after
// another: those already in the books, dated before the books start, and the
// vendor credits are left out and counted; a bill that may be a duplicate or
// doesn't add up still comes through, with its warning.
import { AccountIndex, type BankingAccount } from '../banking';
import { categoryAccounts, DocumentIndex, placeDocument, type PlanContext } from './documentPlan';
import type { ParsedDocument } from './documentRows';

export type DocumentContext = PlanContext;
// The bill form reaches these through this file.
export { DOCUMENT_KIND_WORDS, matchPayee } from './documentPlan';
export type { ExistingDocument } from './documentPlan';

export interface PrefilledBillLine {
  accountId: number | null;
  description: string;
  // Two-decimal text.
  amount: string;
  fileCategory: string;
}

export interface PrefilledBill {
  vendorId: number | null;
  vendorName: string;
  number: string;
  date: string | null;
  dueDate: string | null;
  total: number;
  lines: PrefilledBillLine[];
  warning: string | null;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

// Each bill is planned alone against the books (not against the file's
// other bills): the bill form saves them one at a time, and the user sees
// each one's warning before saving it.
export function billsFromFile(documents: readonly ParsedDocument[], context: DocumentContext): { bills: PrefilledBill[]; left: string[] } {
  const accounts = new AccountIndex(categoryAccounts(context.accounts, false));
  const index = new DocumentIndex(context.existing, context.payees);
  const counts = { here: 0, early: 0, credits: 0 };
  const bills: PrefilledBill[] = [];
  for (const document of documents) {
    if (document.kind !== 'bill') {
      counts.credits += 1;
      continue;
    }
    const place = placeDocument(document, index, context.booksStart);
    if (place.to === 'here') counts.here += 1;
    else if (place.to === 'early') counts.early += 1;
    else {
      const vendor = index.payees.match(document.name);
      bills.push({
        vendorId: vendor?.id ?? null,
        vendorName: vendor?.name ?? document.name,
        number: document.number,
        date: document.date,
        dueDate: document.dueDate,
        total: document.total,
        lines: document.lines
          .filter((l) => l.amount !== 0)
          .map((l) => ({
            accountId: l.account ? accounts.fromHint(l.account, null) : null,
            description: l.description || l.item,
            amount: (l.amount / 100).toFixed(2),
            fileCategory: l.account,
          })),
        warning: place.to === 'problem' || place.to === 'review' ? place.reason : null,
      });
    }
  }
  const left = [
    counts.here > 0 ? `${counts.here} already here` : null,
    counts.early > 0 ? `${counts.early} before your start date` : null,
    counts.credits > 0 ? plural(counts.credits, 'vendor credit') : null,
  ].filter((t): t is string => t !== null);
  return { bills, left };
}

// The bill form's name for the same walk.
export const billsFromDocuments = billsFromFile;

// The setting that remembers which account each of a file's categories went to.
export const BILL_FILE_CATEGORIES = 'bill_file_categories';

export type RememberedCategories = Record<string, number>;

export function readRememberedCategories(setting: string | null | undefined): RememberedCategories {
  try {
    const value: unknown = JSON.parse(setting ?? '');
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter(([, id]) => Number.isInteger(id))) as RememberedCategories;
  } catch {
    return {};
  }
}

const categoryKey = (category: string) => category.trim().toLowerCase();

// Lines take the account remembered for their file category while it is still
// an active expense or asset account without a subtype.
export function applyRememberedCategories<L extends { accountId: number | null; fileCategory: string }>(
  lines: readonly L[],
  remembered: RememberedCategories,
  accounts: readonly BankingAccount[],
): L[] {
  const usable = new Set(categoryAccounts(accounts, false).map((a) => a.id));
  return lines.map((line) => {
    const id = remembered[categoryKey(line.fileCategory)];
    return id !== undefined && usable.has(id) ? { ...line, accountId: id } : line;
  });
}

export function rememberCategories(
  remembered: RememberedCategories,
  lines: readonly { accountId: number | null; fileCategory: string }[],
): RememberedCategories {
  const next = { ...remembered };
  for (const line of lines) if (line.fileCategory.trim() && line.accountId !== null) next[categoryKey(line.fileCategory)] = line.accountId;
  return next;
}
