// Bills read from a bills file, ready for the bill form to fill in one after
// another: those already in the books, dated before the books start, and the
// vendor credits are left out and counted; a bill that may be a duplicate or
// doesn't add up still comes through, with its warning.
import { findAccountByName, type BankingAccount } from '../banking';
import { formatMoney } from '../format';
import type { DocumentKind, ParsedDocument } from './documentRows';

export interface ExistingDocument {
  kind: string;
  payeeId: number | null;
  reference: string | null;
  date: string;
  // Cents.
  total: number;
}

export interface DocumentContext {
  accounts: readonly BankingAccount[];
  payees: readonly { id: number; name: string }[];
  existing: readonly ExistingDocument[];
  booksStart: string | null;
}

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

export const DOCUMENT_KIND_WORDS: Record<DocumentKind, string> = {
  invoice: 'invoice',
  credit_memo: 'credit memo',
  bill: 'bill',
  vendor_credit: 'vendor credit',
};

const lettersDigits = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, '');

// The payee a name in a file stands for: the same name in any case, else the
// same letters and digits.
export function matchPayee<P extends { id: number; name: string }>(name: string, payees: readonly P[]): P | null {
  const lower = name.trim().toLowerCase();
  const exact = payees.find((p) => p.name.trim().toLowerCase() === lower);
  if (exact) return exact;
  const key = lettersDigits(name);
  return key === '' ? null : (payees.find((p) => lettersDigits(p.name) === key) ?? null);
}

const sameNumber = (a: string | null, b: string) => (a ?? '').trim().toLowerCase() === b.trim().toLowerCase();
const money = (cents: number) => formatMoney(cents, false);

// What the books already say of a bill: "here" when the same vendor has it
// under its number and total, else the first reason to look before saving.
function checkAgainstBooks(document: ParsedDocument, vendorId: number | null, existing: readonly ExistingDocument[]): 'here' | string | null {
  if (vendorId === null) return null;
  const word = DOCUMENT_KIND_WORDS[document.kind];
  const ours = existing.filter((e) => e.kind === document.kind && e.payeeId === vendorId);
  const numbered = ours.filter((e) => sameNumber(e.reference, document.number));
  if (numbered.some((e) => e.total === document.total)) return 'here';
  if (numbered.length > 0) return `This ${word} number is already here for ${money(numbered[0].total)}, not ${money(document.total)}.`;
  const twin = ours.find((e) => e.total === document.total);
  if (twin) {
    const number = (twin.reference ?? '').trim();
    return `Same vendor and amount as ${word} ${number || 'with no number'}, which has a different number. It may be the same ${word}.`;
  }
  return null;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function billsFromDocuments(documents: readonly ParsedDocument[], context: DocumentContext): { bills: PrefilledBill[]; left: string[] } {
  const categories = context.accounts.filter((a) => a.is_active === 1 && !a.subtype && (a.type === 'expense' || a.type === 'asset'));
  const counts = { here: 0, early: 0, credits: 0 };
  const bills: PrefilledBill[] = [];
  for (const document of documents) {
    if (document.kind !== 'bill') {
      counts.credits += 1;
      continue;
    }
    const vendor = matchPayee(document.name, context.payees);
    const check = checkAgainstBooks(document, vendor?.id ?? null, context.existing);
    if (check === 'here') counts.here += 1;
    else if (context.booksStart && document.date && document.date < context.booksStart) counts.early += 1;
    else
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
            accountId: l.account ? (findAccountByName(l.account, categories) ?? null) : null,
            description: l.description || l.item,
            amount: (l.amount / 100).toFixed(2),
            fileCategory: l.account,
          })),
        warning: check ?? document.problem,
      });
  }
  const left = [
    counts.here > 0 ? `${counts.here} already here` : null,
    counts.early > 0 ? `${counts.early} before your start date` : null,
    counts.credits > 0 ? plural(counts.credits, 'vendor credit') : null,
  ].filter((t): t is string => t !== null);
  return { bills, left };
}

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
  return lines.map((line) => {
    const id = remembered[categoryKey(line.fileCategory)];
    const account = accounts.find((a) => a.id === id && a.is_active === 1 && !a.subtype && (a.type === 'expense' || a.type === 'asset'));
    return account ? { ...line, accountId: account.id } : line;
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
