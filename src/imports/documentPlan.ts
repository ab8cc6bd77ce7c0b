// What an invoices or bills file brings in: each parsed document checked
// against the books (and the documents before it in the file) and sorted
// into ready, already here, before the start date, held for review and
// doesn't add up; the ready ones' lines pointed at products and categories.
// The books are looked up through maps keyed as documents are compared (kind
// and number; kind, payee and total), so a file of many thousands of rows
// never scans the books once per document.
import { AccountIndex, type BankingAccount } from '../banking';
import { formatMoney } from '../format';
import type { DocumentKind, DocumentLine, ParsedDocument } from './documentRows';
import { PayeeNames, payeeKey } from './payeeNames';

export const DOCUMENT_KIND_WORDS: Record<DocumentKind, string> = {
  invoice: 'invoice',
  credit_memo: 'credit memo',
  bill: 'bill',
  vendor_credit: 'vendor credit',
};

// A document already in the books, as the duplicate checks read it.
export interface ExistingDocument {
  kind: string;
  payeeId: number | null;
  // Its payee's name, for "already used for"; optional for callers that
  // only ever plan bills.
  payeeName?: string | null;
  reference: string | null;
  date: string;
  // Cents.
  total: number;
}

export interface PlanPayee {
  id: number;
  name: string;
}

export interface PlanProduct {
  id: number;
  name: string;
  income_account_id: number | null;
}

export interface PlanContext {
  accounts: readonly BankingAccount[];
  payees: readonly PlanPayee[];
  products?: readonly PlanProduct[];
  existing: readonly ExistingDocument[];
  booksStart: string | null;
}

export interface ReadyLine extends DocumentLine {
  // A zero line becomes a note under the line above.
  note: boolean;
  productId: number | null;
  // Set when a product gives the account; otherwise the category's account.
  accountId: number | null;
  category: string | null;
}

export interface ReadyDocument extends Omit<ParsedDocument, 'lines'> {
  // The payee name to save under: the matched payee's, else the file's.
  contact: string;
  payeeId: number | null;
  lines: ReadyLine[];
}

export interface LeftOutDocument {
  kind: DocumentKind;
  number: string;
  name: string;
  total: number;
  reason: string;
}

export interface PlannedCategory {
  name: string;
  total: number;
  accountId: number | null;
}

export interface DocumentPlan {
  ready: ReadyDocument[];
  alreadyHere: number;
  beforeStart: number;
  review: LeftOutDocument[];
  problems: LeftOutDocument[];
  categories: PlannedCategory[];
  ratesUsed: number[];
}

const referenceKey = (reference: string | null) => (reference ?? '').trim().toLowerCase();
const money = (cents: number) => formatMoney(cents, false);

// The payee a name in a file stands for.
export function matchPayee<P extends PlanPayee>(name: string, payees: readonly P[]): P | null {
  return new PayeeNames(payees).match(name);
}

// Who a document is for: the matched payee, else its name's payee key, so
// two new names that are one contact compare equal.
const whoOf = (payeeId: number | null, name: string) => (payeeId !== null ? `#${payeeId}` : `~${payeeKey(name)}`);

interface Known {
  who: string;
  name: string | null;
  reference: string;
  total: number;
}

// The books' documents (and those the file adds) kept by kind and number,
// and by kind, payee and total.
export class DocumentIndex {
  private readonly byReference = new Map<string, Known[]>();
  private readonly byAmount = new Map<string, Known[]>();
  readonly payees: PayeeNames<PlanPayee>;

  constructor(existing: readonly ExistingDocument[], payees: readonly PlanPayee[]) {
    this.payees = new PayeeNames(payees);
    for (const e of existing) {
      const payee = this.payees.byId(e.payeeId);
      this.add(e.kind, whoOf(e.payeeId, ''), e.payeeName ?? payee?.name ?? null, e.reference, e.total);
    }
  }

  add(kind: string, who: string, name: string | null, reference: string | null, total: number): void {
    const known: Known = { who, name, reference: (reference ?? '').trim(), total };
    const push = (map: Map<string, Known[]>, key: string) => {
      const list = map.get(key);
      if (list) list.push(known);
      else map.set(key, [known]);
    };
    push(this.byReference, `${kind}|${referenceKey(reference)}`);
    push(this.byAmount, `${kind}|${who}|${total}`);
  }

  // "here" when the books hold it; else why it is held for review; else null.
  check(document: Pick<ParsedDocument, 'kind' | 'number' | 'total'>, who: string): 'here' | string | null {
    const word = DOCUMENT_KIND_WORDS[document.kind];
    const numbered = this.byReference.get(`${document.kind}|${referenceKey(document.number)}`) ?? [];
    const ours = numbered.filter((k) => k.who === who);
    if (ours.some((k) => k.total === document.total)) return 'here';
    if (ours.length > 0) return `This ${word} number is already here for ${money(ours[0].total)}, not ${money(document.total)}.`;
    if (document.kind === 'invoice' && numbered.length > 0)
      return `Invoice number ${document.number} is already used for ${numbered[0].name || 'someone else'}.`;
    if (document.kind === 'bill' || document.kind === 'vendor_credit') {
      const twin = (this.byAmount.get(`${document.kind}|${who}|${document.total}`) ?? []).find(
        (k) => k.reference.toLowerCase() !== referenceKey(document.number),
      );
      if (twin)
        return `Same vendor and amount as ${word} ${twin.reference || 'with no number'}, which has a different number. It may be the same ${word}.`;
    }
    return null;
  }

  whoFor(name: string): { who: string; payee: PlanPayee | null } {
    const payee = this.payees.match(name);
    return { who: whoOf(payee?.id ?? null, name), payee };
  }
}

const leftOut = (document: ParsedDocument, reason: string): LeftOutDocument => ({
  kind: document.kind,
  number: document.number,
  name: document.name,
  total: document.total,
  reason,
});

// Where a ready line goes: a zero line is a note; a line naming an account
// keeps it as its category (with the product of its item, when any); else
// the product's income account; else the item, description or a fallback
// name as the category the user maps.
export function documentLineTarget(
  line: DocumentLine,
  products: ReadonlyMap<string, PlanProduct>,
  activeAccounts: ReadonlySet<number>,
): ReadyLine {
  if (line.amount === 0) return { ...line, note: true, productId: null, accountId: null, category: null };
  const product = line.item ? (products.get(line.item.trim().toLowerCase()) ?? null) : null;
  if (line.account.trim() !== '') return { ...line, note: false, productId: product?.id ?? null, accountId: null, category: line.account.trim() };
  if (product && product.income_account_id !== null && activeAccounts.has(product.income_account_id))
    return { ...line, note: false, productId: product.id, accountId: product.income_account_id, category: null };
  return { ...line, note: false, productId: null, accountId: null, category: line.item || line.description || 'No item named' };
}

// The accounts a category name may stand for: income for a file of
// invoices, expense or asset for bills; active and without a subtype.
export function categoryAccounts(accounts: readonly BankingAccount[], invoices: boolean): BankingAccount[] {
  return accounts.filter(
    (a) => a.is_active === 1 && !a.subtype && (invoices ? a.type === 'income' : a.type === 'expense' || a.type === 'asset'),
  );
}

function plannedCategories(ready: readonly ReadyDocument[], accounts: readonly BankingAccount[]): PlannedCategory[] {
  const invoices = ready.some((d) => d.kind === 'invoice' || d.kind === 'credit_memo');
  const index = new AccountIndex(categoryAccounts(accounts, invoices));
  const byKey = new Map<string, PlannedCategory>();
  for (const document of ready)
    for (const line of document.lines) {
      if (line.category === null) continue;
      const key = line.category.toLowerCase();
      const found = byKey.get(key);
      if (found) found.total += line.amount;
      else byKey.set(key, { name: line.category, total: line.amount, accountId: null });
    }
  const categories = [...byKey.values()].sort((a, b) => a.name.localeCompare(b.name));
  for (const category of categories) category.accountId = index.fromHint(category.name, null);
  return categories;
}

// One document against the books: where it goes in the plan.
export type Placement =
  | { to: 'problem'; reason: string }
  | { to: 'review'; reason: string }
  | { to: 'here' }
  | { to: 'early' }
  | { to: 'ready'; who: string; payee: PlanPayee | null };

export function placeDocument(document: ParsedDocument, index: DocumentIndex, booksStart: string | null): Placement {
  if (document.problem) return { to: 'problem', reason: document.problem };
  if (booksStart && document.date && document.date < booksStart) return { to: 'early' };
  const { who, payee } = index.whoFor(document.name);
  const check = index.check(document, who);
  if (check === 'here') return { to: 'here' };
  if (check !== null) return { to: 'review', reason: check };
  return { to: 'ready', who, payee };
}

export function planDocuments(documents: readonly ParsedDocument[], context: PlanContext): DocumentPlan {
  const index = new DocumentIndex(context.existing, context.payees);
  const products = new Map<string, PlanProduct>();
  for (const product of context.products ?? []) {
    const key = product.name.trim().toLowerCase();
    if (!products.has(key)) products.set(key, product);
  }
  const active = new Set(context.accounts.filter((a) => a.is_active === 1).map((a) => a.id));
  const plan: DocumentPlan = { ready: [], alreadyHere: 0, beforeStart: 0, review: [], problems: [], categories: [], ratesUsed: [] };
  const rates = new Set<number>();
  for (const document of documents) {
    const place = placeDocument(document, index, context.booksStart);
    if (place.to === 'problem') plan.problems.push(leftOut(document, place.reason));
    else if (place.to === 'review') plan.review.push(leftOut(document, place.reason));
    else if (place.to === 'here') plan.alreadyHere += 1;
    else if (place.to === 'early') plan.beforeStart += 1;
    else {
      // A document repeated further down the file is caught against this one.
      index.add(document.kind, place.who, place.payee?.name ?? document.name, document.number, document.total);
      plan.ready.push({
        ...document,
        contact: place.payee?.name ?? document.name,
        payeeId: place.payee?.id ?? null,
        lines: document.lines.map((line) => documentLineTarget(line, products, active)),
      });
      if (document.tax !== 0 && document.ratePpm !== null) rates.add(document.ratePpm);
    }
  }
  plan.categories = plannedCategories(plan.ready, context.accounts);
  plan.ratesUsed = [...rates].sort((a, b) => a - b);
  return plan;
}
