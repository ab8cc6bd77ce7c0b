// Bringing in the ready documents of an invoices or bills file, all or
// nothing. What the documents need first (new payees, the customer or vendor
// role for existing ones, new tax rates, tracking categories and options,
// projects) is planned with ids given out in advance and written in one
// save_together; the documents then go in one replace_transactions. When
// that (or the linking of payments after it) fails, the documents are taken
// out again and the first write is undone in one save_together, so a run
// that says "Nothing was changed" has changed nothing.
import type { BankingAccount } from '../banking';
import { newRowId, saveTogether, selectRows, type Write } from '../db';
import { normalizePayeeName, replaceTransactions, TRANSACTION_TOTAL_SQL, type TrackingTags, type TransactionInput } from '../ledger';
import { errorText } from '../shell';
import type { ExistingDocument, PlanProduct, ReadyDocument, ReadyLine } from './documentPlan';
import { documentTransaction, type CategoryAccounts, type DocumentRate } from './documentTransaction';
import type { DocumentSide } from './documentRows';
import { PayeeNames, payeeKey } from './payeeNames';

export interface RunPayee {
  id: number;
  name: string;
  is_customer: number;
  is_vendor: number;
}

export interface RunTaxRate extends DocumentRate {
  name: string;
  is_active: number;
  is_auto: number;
}

export interface RunTracking {
  categories: { id: number; position: number; name: string }[];
  options: { id: number; category_id: number; name: string }[];
  projects: { id: number; customer_id: number; name: string }[];
}

// Everything the dialog reads before it plans.
export interface DocumentsContext {
  accounts: BankingAccount[];
  payees: RunPayee[];
  products: PlanProduct[];
  existing: ExistingDocument[];
  booksStart: string | null;
  taxRates: RunTaxRate[];
  tracking: RunTracking;
}

const DOCUMENT_KINDS: Record<DocumentSide, string[]> = {
  invoices: ['invoice', 'credit_memo'],
  bills: ['bill', 'vendor_credit'],
};

export async function loadDocumentsContext(side: DocumentSide): Promise<DocumentsContext> {
  const kinds = DOCUMENT_KINDS[side].map((k) => `'${k}'`).join(', ');
  const [accounts, payees, products, existing, settings, taxRates, categories, options, projects] = await Promise.all([
    selectRows<BankingAccount>('SELECT id, name, type, subtype, is_active, account_last4 FROM accounts ORDER BY name COLLATE NOCASE'),
    selectRows<RunPayee>('SELECT id, name, is_customer, is_vendor FROM payees'),
    selectRows<PlanProduct>('SELECT id, name, income_account_id FROM products'),
    selectRows<ExistingDocument>(
      `SELECT t.kind, t.payee_id AS payeeId, p.name AS payeeName, t.reference, t.date, ${TRANSACTION_TOTAL_SQL} AS total
         FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id WHERE t.kind IN (${kinds})`,
    ),
    selectRows<{ value: string | null }>("SELECT value FROM settings WHERE key = 'books_start'"),
    selectRows<RunTaxRate>('SELECT id, name, rate_ppm, account_id, is_active, is_auto FROM tax_rates ORDER BY name COLLATE NOCASE'),
    selectRows<RunTracking['categories'][number]>('SELECT id, position, name FROM tracking_categories'),
    selectRows<RunTracking['options'][number]>('SELECT id, category_id, name FROM tracking_options'),
    selectRows<RunTracking['projects'][number]>('SELECT id, customer_id, name FROM projects'),
  ]);
  return { accounts, payees, products, existing, booksStart: settings[0]?.value || null, taxRates, tracking: { categories, options, projects } };
}

// The sales-tax rate a percentage names: "Sales tax 7.25%".
export const rateName = (ppm: number) => `Sales tax ${String(ppm / 10000)}%`;

// The active, non-automatic rate of each percentage, if there is one.
export function matchingRate(rates: readonly RunTaxRate[], ppm: number): RunTaxRate | null {
  return rates.find((r) => r.is_active === 1 && r.is_auto !== 1 && r.rate_ppm === ppm) ?? null;
}

// The account a file's tax goes to at first: that of the first manual rate,
// else the first active liability account named for sales tax.
export function startingTaxAccount(rates: readonly RunTaxRate[], accounts: readonly BankingAccount[]): number | null {
  const rate = rates.find((r) => r.is_auto !== 1);
  if (rate) return rate.account_id;
  return accounts.find((a) => a.is_active === 1 && a.type === 'liability' && /sales tax/i.test(a.name))?.id ?? null;
}

export interface RunChoices {
  side: DocumentSide;
  controlId: number;
  categories: CategoryAccounts;
  // The liability account new tax rates go to (when any rate is new).
  taxAccountId: number | null;
  trackNames: { track1: string | null; track2: string | null };
}

// What a run adds before its documents, each with the write that takes it
// back. The shape of the moving-in runs' shared list of additions, so this
// import's additions can go onto that list as they are.
export type AddedTable = 'payees' | 'tax_rates' | 'tracking_categories' | 'tracking_options' | 'projects';

export interface RunAdditions {
  // A row the run inserts.
  add(table: AddedTable, id: number, write: Write): void;
  // A change to a row that was there before, with the write that undoes it.
  change(write: Write, putBack: Write): void;
}

export class AdditionsList implements RunAdditions {
  readonly writes: Write[] = [];
  private readonly putBacks: Write[] = [];

  add(table: AddedTable, id: number, write: Write): void {
    this.writes.push(write);
    // The table name comes from the fixed list above, never from a file.
    this.putBacks.push({ sql: `DELETE FROM ${table} WHERE id = $1`, params: [id] });
  }

  change(write: Write, putBack: Write): void {
    this.writes.push(write);
    this.putBacks.push(putBack);
  }

  // Newest first: a project goes before the customer it belongs to.
  undoWrites(): Write[] {
    return [...this.putBacks].reverse();
  }
}

// The ids the documents name once the additions are written.
export interface PreparedRun {
  payeeOf: (document: ReadyDocument) => number;
  rateOf: (document: ReadyDocument) => DocumentRate | null;
  tagsOf: (line: ReadyLine, document: ReadyDocument) => TrackingTags;
}

export type IdSource = (table: string) => Promise<number>;

const lower = (text: string) => text.trim().toLowerCase();

// Each document's contact as a payee, found by the imports' one name key:
// existing payees get the side's role, the others are added once per key.
async function preparePayees(
  ready: readonly ReadyDocument[],
  context: DocumentsContext,
  role: 'is_customer' | 'is_vendor',
  ids: IdSource,
  additions: RunAdditions,
  run: PreparedRun,
) {
  const names = new PayeeNames(context.payees);
  const fresh = new Map<string, string>();
  const given = new Set<number>();
  for (const document of ready) {
    const known = names.byId(document.payeeId) ?? names.match(document.contact);
    if (known) {
      if (known[role] !== 1 && !given.has(known.id)) {
        additions.change({ sql: `UPDATE payees SET ${role} = 1 WHERE id = $1`, params: [known.id] }, { sql: `UPDATE payees SET ${role} = 0 WHERE id = $1`, params: [known.id] });
        given.add(known.id);
      }
      continue;
    }
    const key = payeeKey(document.contact);
    if (!fresh.has(key)) fresh.set(key, normalizePayeeName(document.contact));
  }
  // Asked for together: a file of thousands of new contacts waits for the
  // back end, not for one round trip after another.
  const newIds = await Promise.all([...fresh.keys()].map(() => ids('payees')));
  [...fresh.values()].forEach((name, i) => {
    names.add({ id: newIds[i], name, is_customer: role === 'is_customer' ? 1 : 0, is_vendor: role === 'is_vendor' ? 1 : 0 });
    additions.add('payees', newIds[i], { sql: `INSERT INTO payees (id, name, ${role}) VALUES ($1, $2, 1)`, params: [newIds[i], name] });
  });
  run.payeeOf = (document) => (names.byId(document.payeeId) ?? names.match(document.contact))!.id;
  return names;
}

async function prepareRates(
  ready: readonly ReadyDocument[],
  context: DocumentsContext,
  taxAccountId: number | null,
  ids: IdSource,
  additions: RunAdditions,
  run: PreparedRun,
) {
  const rates = new Map<number, DocumentRate>();
  const names = new Set(context.taxRates.map((r) => lower(r.name)));
  for (const document of ready) {
    const ppm = document.ratePpm;
    if (document.tax === 0 || ppm === null || rates.has(ppm)) continue;
    const found = matchingRate(context.taxRates, ppm);
    if (found) {
      rates.set(ppm, found);
      continue;
    }
    if (taxAccountId === null) throw new Error('Choose the account that holds the sales tax you collect.');
    const name = names.has(lower(rateName(ppm))) ? `${rateName(ppm)} (imported)` : rateName(ppm);
    names.add(lower(name));
    const id = await ids('tax_rates');
    rates.set(ppm, { id, rate_ppm: ppm, account_id: taxAccountId });
    additions.add('tax_rates', id, { sql: 'INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, $2, $3, $4, 1)', params: [id, name, ppm, taxAccountId] });
  }
  run.rateOf = (document) => (document.tax !== 0 && document.ratePpm !== null ? (rates.get(document.ratePpm) ?? null) : null);
}

// Tracking options of the file's two tag columns, found without case or
// added (with their category when it is missing); projects written as
// "Customer:Project", or a bare name under the invoice's customer.
async function prepareTags(
  ready: readonly ReadyDocument[],
  context: DocumentsContext,
  choices: RunChoices,
  payees: PayeeNames<RunPayee>,
  ids: IdSource,
  additions: RunAdditions,
  run: PreparedRun,
) {
  const options = new Map<string, number>();
  for (const position of [1, 2] as const) {
    const column = position === 1 ? 'track1' : 'track2';
    const values = new Map<string, string>();
    for (const d of ready) for (const l of d.lines) if (l[column].trim()) values.set(lower(l[column]), l[column].trim());
    if (values.size === 0) continue;
    let category = context.tracking.categories.find((c) => c.position === position)?.id;
    if (category === undefined) {
      category = await ids('tracking_categories');
      const name = choices.trackNames[column] || (position === 1 ? 'Class' : 'Location');
      additions.add('tracking_categories', category, { sql: 'INSERT INTO tracking_categories (id, position, name) VALUES ($1, $2, $3)', params: [category, position, name] });
    }
    const existing = new Map(context.tracking.options.filter((o) => o.category_id === category).map((o) => [lower(o.name), o.id]));
    for (const [key, value] of values) {
      let id = existing.get(key);
      if (id === undefined) {
        id = await ids('tracking_options');
        additions.add('tracking_options', id, { sql: 'INSERT INTO tracking_options (id, category_id, name) VALUES ($1, $2, $3)', params: [id, category, value] });
      }
      options.set(`${position}|${key}`, id);
    }
  }

  const projects = new Map(context.tracking.projects.map((p) => [`${p.customer_id}|${lower(p.name)}`, p.id]));
  const projectKey = (line: ReadyLine, document: ReadyDocument): { customer: number; name: string } | null => {
    const text = line.project.trim();
    if (text === '') return null;
    const colon = text.indexOf(':');
    const customerName = colon > 0 ? text.slice(0, colon) : choices.side === 'invoices' ? document.contact : '';
    const name = (colon > 0 ? text.slice(colon + 1) : text).trim();
    const customer = payees.match(customerName)?.id;
    return customer === undefined || name === '' ? null : { customer, name };
  };
  for (const document of ready)
    for (const line of document.lines) {
      const found = projectKey(line, document);
      if (!found || projects.has(`${found.customer}|${lower(found.name)}`)) continue;
      const id = await ids('projects');
      projects.set(`${found.customer}|${lower(found.name)}`, id);
      additions.add('projects', id, { sql: "INSERT INTO projects (id, customer_id, name, status) VALUES ($1, $2, $3, 'active')", params: [id, found.customer, found.name] });
    }

  run.tagsOf = (line, document) => {
    const tags: TrackingTags = {};
    const track1 = options.get(`1|${lower(line.track1)}`);
    const track2 = options.get(`2|${lower(line.track2)}`);
    const found = projectKey(line, document);
    const project = found ? projects.get(`${found.customer}|${lower(found.name)}`) : undefined;
    if (track1 !== undefined) tags.track1Id = track1;
    if (track2 !== undefined) tags.track2Id = track2;
    if (project !== undefined) tags.projectId = project;
    return tags;
  };
}

export async function prepareRun(
  ready: readonly ReadyDocument[],
  context: DocumentsContext,
  choices: RunChoices,
  additions: RunAdditions,
  ids: IdSource = newRowId,
): Promise<PreparedRun> {
  const run: PreparedRun = { payeeOf: () => 0, rateOf: () => null, tagsOf: () => ({}) };
  const payees = await preparePayees(ready, context, choices.side === 'invoices' ? 'is_customer' : 'is_vendor', ids, additions, run);
  await prepareRates(ready, context, choices.taxAccountId, ids, additions, run);
  await prepareTags(ready, context, choices, payees, ids, additions, run);
  return run;
}

// Every ready document built with stand-in rates and no tags: one that
// can't be built stops the run before anything is written.
export function dryRun(ready: readonly ReadyDocument[], choices: RunChoices): void {
  for (const document of ready) {
    const rate = document.tax !== 0 && document.ratePpm !== null ? { id: -1, rate_ppm: document.ratePpm, account_id: -1 } : null;
    documentTransaction(document, choices.controlId, choices.categories, rate, () => ({}));
  }
}

export interface RunResult {
  saved: number;
  linked: number;
}

// Links payments already in the books to the documents just saved; answers
// how many it rewrote.
export type LinkPayments = () => Promise<number>;

export async function bringInDocuments(
  ready: readonly ReadyDocument[],
  context: DocumentsContext,
  choices: RunChoices,
  linkPayments: LinkPayments,
): Promise<RunResult> {
  dryRun(ready, choices);
  const additions = new AdditionsList();
  const run = await prepareRun(ready, context, choices, additions);
  const transactions: TransactionInput[] = ready.map((document) => ({
    ...documentTransaction(document, choices.controlId, choices.categories, run.rateOf(document), run.tagsOf),
    payeeId: run.payeeOf(document),
  }));
  // One write: when it fails, nothing of the run was written.
  await saveTogether(additions.writes);
  let saved: number[] = [];
  try {
    saved = await replaceTransactions([], transactions);
    const linked = await linkPayments();
    return { saved: saved.length, linked };
  } catch (e) {
    await takeBack(saved, additions.undoWrites());
    throw e;
  }
}

// A failed run whose writes could not all be taken back: the one failure
// whose text must not begin "Nothing was changed".
export class RunNotTakenBack extends Error {}

// Removes what a failed run wrote: its documents, then what it added for them.
async function takeBack(saved: readonly number[], undo: readonly Write[]): Promise<void> {
  try {
    if (saved.length > 0) await replaceTransactions(saved, []);
    await saveTogether([...undo]);
  } catch (e) {
    throw new RunNotTakenBack(`The import failed and couldn't be fully taken back: ${errorText(e)}`);
  }
}
