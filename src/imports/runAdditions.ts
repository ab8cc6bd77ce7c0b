// The rows an import adds before its transactions, queued on its ImportRun so
// that a failed run takes them back: new accounts, payees (and roles given to
// payees that were there), tax rates, tracking categories and options, and
// customer projects. Everything is looked up in maps built once per run, so
// a file of 20,000 rows never scans the books per row.
import { newRowId, newRowIds, selectRows } from '../db';
import { PayeeNames, payeeKey } from './payeeNames';
import { ACCOUNT_KINDS, CODE_BASES, OPENING_BALANCE_EQUITY, ROLE_COLUMNS, normalizePayeeName, type AccountRow, type PayeeRole } from '../ledger';
import type { TrackingTags } from '../ledger';
import { trackingTags } from '../ledger';
import type { ImportRun } from './importRun';

// --- Accounts ------------------------------------------------------------------

export interface NewAccount {
  name: string;
  kindId: string;
  last4?: string | null;
  code?: string | null;
  description?: string | null;
}

type AccountLike = Pick<AccountRow, 'id' | 'code' | 'name' | 'type'> & Partial<AccountRow>;

// Codes handed out in this run, on top of those in the books, so two new
// accounts of one type never get the same code.
export class AccountCodes {
  private readonly used = new Set<string>();
  private readonly highest = new Map<string, number>();

  constructor(accounts: readonly AccountLike[]) {
    for (const a of accounts) if (a.code) this.take(a.type, a.code);
  }

  private take(type: string, code: string): void {
    this.used.add(code);
    const n = Number(code);
    if (Number.isInteger(n)) this.highest.set(type, Math.max(this.highest.get(type) ?? 0, n));
  }

  has(code: string): boolean {
    return this.used.has(code);
  }

  // Ten above the highest numeric code of the type, rounded down to tens,
  // else the type's first code; stepped by ten past codes in use.
  next(type: string): string {
    const top = this.highest.get(type);
    let n = top === undefined ? (CODE_BASES[type] ?? 1000) : Math.floor(top / 10) * 10 + 10;
    while (this.used.has(String(n))) n += 10;
    const code = String(n);
    this.take(type, code);
    return code;
  }

  claim(type: string, code: string): boolean {
    if (this.used.has(code)) return false;
    this.take(type, code);
    return true;
  }
}

// Ids reserved in one call for rows a run is about to add.
export class ReservedIds {
  private constructor(private nextId: number, private left: number) {}

  static async of(table: string, count: number): Promise<ReservedIds> {
    return new ReservedIds(count > 0 ? await newRowIds(table, count) : 0, count);
  }

  take(): number {
    if (this.left <= 0) throw new Error('Fewer new IDs were reserved than this import needs.');
    this.left -= 1;
    return this.nextId++;
  }
}

// Queues a new account of the kind; answers its id (one of `ids` when given).
export async function queueAccount(run: ImportRun, codes: AccountCodes, account: NewAccount, ids?: ReservedIds): Promise<number> {
  const kind = ACCOUNT_KINDS.find((k) => k.id === account.kindId) ?? ACCOUNT_KINDS.find((k) => k.id === 'expense')!;
  const id = ids ? ids.take() : await newRowId('accounts');
  const wanted = account.code?.trim();
  const code = wanted && codes.claim(kind.type, wanted) ? wanted : codes.next(kind.type);
  const bankOrCard = kind.subtype === 'bank' || kind.subtype === 'credit_card';
  run.add('accounts', id, {
    sql: `INSERT INTO accounts (id, code, name, type, subtype, description, account_last4, cost_of_sales, detail)
          VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)`,
    params: [
      id,
      code,
      account.name.trim(),
      kind.type,
      kind.subtype,
      account.description?.trim() || null,
      kind.detail !== null && bankOrCard ? (account.last4 ?? null) : null,
      kind.costOfSales ? 1 : 0,
      kind.detail,
    ],
  });
  return id;
}

const isOpeningEquity = (a: Pick<AccountRow, 'type' | 'name'>) =>
  a.type === 'equity' && a.name.toLowerCase() === OPENING_BALANCE_EQUITY.toLowerCase();

// The Opening Balance Equity account, queued on the run when missing.
export async function openingEquityForRun(run: ImportRun, accounts: readonly AccountLike[], codes: AccountCodes): Promise<number> {
  const found = accounts.find(isOpeningEquity);
  if (found) return found.id;
  const id = await newRowId('accounts');
  const code = codes.claim('equity', '3800') ? '3800' : null;
  run.add('accounts', id, {
    sql: `INSERT INTO accounts (id, code, name, type, description) VALUES ($1, $2, $3, 'equity', $4)`,
    params: [id, code, OPENING_BALANCE_EQUITY, 'Starting balances of accounts added after the books began. Reclassify once history is entered.'],
  });
  return id;
}

// --- Payees --------------------------------------------------------------------

interface BookPayee {
  id: number;
  name: string;
  roles: Set<PayeeRole>;
}

// The books' payees as an import finds them (see payeeNames), with the roles
// each has; payees the run adds join it.
export class PayeeBook {
  readonly names: PayeeNames<BookPayee>;

  constructor(payees: readonly BookPayee[]) {
    this.names = new PayeeNames(payees);
  }

  static async load(): Promise<PayeeBook> {
    const rows = await selectRows<{ id: number; name: string; is_customer: number; is_vendor: number; is_employee: number }>(
      'SELECT id, name, is_customer, is_vendor, is_employee FROM payees ORDER BY id',
    );
    return new PayeeBook(
      rows.map((r) => {
        const roles = new Set<PayeeRole>();
        if (r.is_customer) roles.add('customer');
        if (r.is_vendor) roles.add('vendor');
        if (r.is_employee) roles.add('employee');
        return { id: r.id, name: r.name, roles };
      }),
    );
  }

  // The payee id a name in the file stands for, or null.
  idOf(name: string): number | null {
    return this.names.match(name)?.id ?? null;
  }
}

// Every name becomes a payee with the role: an existing payee gets the role
// (taken away again if the run fails), a missing one is added with it, once
// for all the names that are one payee. Afterwards `book.idOf` answers for
// each of the names.
export async function queuePayeesWithRole(run: ImportRun, book: PayeeBook, names: Iterable<string>, role: PayeeRole | null): Promise<void> {
  const missing = new Map<string, string>();
  for (const raw of names) {
    const name = normalizePayeeName(raw);
    if (name === '') continue;
    const found = book.names.match(name);
    if (!found) {
      if (!missing.has(payeeKey(name))) missing.set(payeeKey(name), name);
      continue;
    }
    if (role && !found.roles.has(role)) {
      const column = ROLE_COLUMNS[role];
      run.change(
        { sql: `UPDATE payees SET ${column} = 1 WHERE id = $1`, params: [found.id] },
        { sql: `UPDATE payees SET ${column} = 0 WHERE id = $1`, params: [found.id] },
      );
      found.roles.add(role);
    }
  }
  // One run of ids for every new payee: a call per name would make a file
  // of a thousand new customers wait on a thousand round trips.
  const first = missing.size > 0 ? await newRowIds('payees', missing.size) : 0;
  const column = role ? ROLE_COLUMNS[role] : null;
  [...missing.values()].forEach((name, k) => {
    const id = first + k;
    run.add('payees', id, {
      sql: column ? `INSERT INTO payees (id, name, ${column}) VALUES ($1, $2, 1)` : 'INSERT INTO payees (id, name) VALUES ($1, $2)',
      params: [id, name],
    });
    book.names.add({ id, name, roles: new Set(role ? [role] : []) });
  });
}

// --- Tax rates -----------------------------------------------------------------

export interface TaxRateBook {
  // "accountId:ratePpm" → rate id
  byAccountAndRate: Map<string, number>;
  names: Set<string>;
}

export async function loadTaxRateBook(): Promise<TaxRateBook> {
  const rows = await selectRows<{ id: number; name: string; rate_ppm: number; account_id: number }>(
    'SELECT id, name, rate_ppm, account_id FROM tax_rates ORDER BY id',
  );
  const byAccountAndRate = new Map<string, number>();
  for (const r of rows) if (!byAccountAndRate.has(`${r.account_id}:${r.rate_ppm}`)) byAccountAndRate.set(`${r.account_id}:${r.rate_ppm}`, r.id);
  return { byAccountAndRate, names: new Set(rows.map((r) => r.name.toLowerCase())) };
}

// "7.25" for 72,500 parts per million: two decimals, trailing zeros dropped.
export function ratePercentText(ratePpm: number): string {
  return (ratePpm / 10_000).toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

// A new active rate on the account, named "Sales tax 7.25%", or with the
// account's name after it when that name is taken.
export async function queueTaxRate(run: ImportRun, book: TaxRateBook, accountId: number, accountName: string, ratePpm: number): Promise<number> {
  const key = `${accountId}:${ratePpm}`;
  const known = book.byAccountAndRate.get(key);
  if (known !== undefined) return known;
  let name = `Sales tax ${ratePercentText(ratePpm)}%`;
  if (book.names.has(name.toLowerCase())) name = `${name} (${accountName})`;
  const id = await newRowId('tax_rates');
  run.add('tax_rates', id, {
    sql: 'INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, $2, $3, $4, 1)',
    params: [id, name, ratePpm, accountId],
  });
  book.names.add(name.toLowerCase());
  book.byAccountAndRate.set(key, id);
  return id;
}

// --- Tracking and projects ------------------------------------------------------

export interface LineTags {
  track1?: string;
  track2?: string;
  project?: string;
}

// Finds or queues the tracking options and customer projects the lines
// name; answers a resolver from a line (and its customer's id, for a bare
// project name) to the ids the line carries.
export async function queueTags(
  run: ImportRun,
  lines: readonly (LineTags & { customerId?: number | null })[],
  names: { track1?: string | null; track2?: string | null },
  payees: PayeeBook,
): Promise<(line: LineTags, customerId: number | null) => TrackingTags> {
  const [categories, options, projects] = await Promise.all([
    selectRows<{ id: number; position: number }>('SELECT id, position FROM tracking_categories'),
    selectRows<{ id: number; category_id: number; name: string }>('SELECT id, category_id, name FROM tracking_options'),
    selectRows<{ id: number; customer_id: number; name: string }>('SELECT id, customer_id, name FROM projects'),
  ]);
  const optionIds = new Map(options.map((o) => [`${o.category_id}:${o.name.toLowerCase()}`, o.id]));
  const chosen = new Map<string, number>();
  for (const position of [1, 2] as const) {
    const column = position === 1 ? 'track1' : 'track2';
    const values = new Map<string, string>();
    for (const line of lines) {
      const value = line[column]?.trim();
      if (value && !values.has(value.toLowerCase())) values.set(value.toLowerCase(), value);
    }
    if (values.size === 0) continue;
    let categoryId = categories.find((c) => c.position === position)?.id;
    if (categoryId === undefined) {
      categoryId = await newRowId('tracking_categories');
      run.add('tracking_categories', categoryId, {
        sql: 'INSERT INTO tracking_categories (id, position, name) VALUES ($1, $2, $3)',
        params: [categoryId, position, names[column]?.trim() || (position === 1 ? 'Class' : 'Location')],
      });
    }
    for (const [key, value] of values) {
      let id = optionIds.get(`${categoryId}:${key}`);
      if (id === undefined) {
        id = await newRowId('tracking_options');
        run.add('tracking_options', id, {
          sql: 'INSERT INTO tracking_options (id, category_id, name) VALUES ($1, $2, $3)',
          params: [id, categoryId, value],
        });
      }
      chosen.set(`${position}:${key}`, id);
    }
  }

  const projectIds = new Map(projects.map((p) => [`${p.customer_id}:${p.name.toLowerCase()}`, p.id]));
  const projectOf = (text: string | undefined, customerId: number | null): { customer: number; name: string } | null => {
    const value = text?.trim();
    if (!value) return null;
    const colon = value.indexOf(':');
    const customer = colon > 0 ? payees.idOf(value.slice(0, colon)) : customerId;
    const name = colon > 0 ? value.slice(colon + 1).trim() : value;
    return customer === null || customer === undefined || name === '' ? null : { customer, name };
  };
  for (const line of lines) {
    const project = projectOf(line.project, line.customerId ?? null);
    if (!project) continue;
    const key = `${project.customer}:${project.name.toLowerCase()}`;
    if (projectIds.has(key)) continue;
    const id = await newRowId('projects');
    run.add('projects', id, {
      sql: "INSERT INTO projects (id, customer_id, name, status) VALUES ($1, $2, $3, 'active')",
      params: [id, project.customer, project.name],
    });
    projectIds.set(key, id);
  }

  return (line, customerId) => {
    const project = projectOf(line.project, customerId);
    return trackingTags({
      track1Id: chosen.get(`1:${line.track1?.trim().toLowerCase() ?? ''}`) ?? null,
      track2Id: chosen.get(`2:${line.track2?.trim().toLowerCase() ?? ''}`) ?? null,
      projectId: project ? (projectIds.get(`${project.customer}:${project.name.toLowerCase()}`) ?? null) : null,
    });
  };
}
