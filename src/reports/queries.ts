// The report data queries beyond an account's balance and register: the
// balances of several datasets in one pass, what reports can be split by,
// open documents as of a day, the general ledger's lines and the figures of
// the dashboard. All amounts are cents, debit positive; dates ISO text.
import { type SqlValue, selectRows as select } from '../db';
import { addDays, today } from '../format';
import { CARD_ACCOUNT_SQL } from '../ledger';
import { ledgerLinesSql, type Basis, type LineBounds } from './ledgerLines';
import { ACCOUNT_LIST_SQL, accountTotals, rangeBalances, type AccountTotal, type TagFilters } from './reportData';

export interface DatasetRange {
  from: string | null;
  to: string | null;
  filters?: TagFilters;
}

const TAG_KEYS = ['project_id', 'track1_id', 'track2_id'] as const;

// A dataset's tag filter as two values per tag: 0 (no filter), 1 (lines
// without the tag) or 2 (lines with the value), and the value.
function tagCells(filters: TagFilters = {}): SqlValue[] {
  return TAG_KEYS.flatMap((key) => {
    if (!(key in filters)) return [0, null];
    const value = filters[key];
    return value === null || value === undefined ? [1, null] : [2, value];
  });
}

// Every account's balance in each dataset, from one reading of the ledger
// lines: the lines are the outer loop (CROSS JOIN keeps SQLite from reading
// them once per dataset) and each line is added to every dataset it falls
// in. A single dataset is the plain account totals. The answer holds, per
// dataset, every account in chart order.
export async function datasetTotals(datasets: readonly DatasetRange[], basis: Basis): Promise<AccountTotal[][]> {
  if (datasets.length === 0) return [];
  if (datasets.length === 1) return [await accountTotals(datasets[0].to, datasets[0].from, basis, datasets[0].filters ?? {})];
  const tagged = datasets.some((d) => d.filters && Object.keys(d.filters).length > 0);
  if (!tagged) return rangeDatasetTotals(datasets, basis);
  const params: SqlValue[] = [];
  const values = datasets.map((d, k) => `(${[k, d.from, d.to, ...tagCells(d.filters)].map((v) => `$${params.push(v)}`).join(', ')})`);
  const bounds: LineBounds = {};
  const conditions: string[] = [];
  // The outer bounds narrow the reading only when every dataset has them.
  if (datasets.every((d) => d.to !== null)) conditions.push(`l.date <= ${(bounds.to = `$${params.push(datasets.map((d) => d.to as string).sort().at(-1) as string)}`)}`);
  if (datasets.every((d) => d.from !== null)) conditions.push(`l.date >= ${(bounds.from = `$${params.push(datasets.map((d) => d.from as string).sort()[0])}`)}`);
  const tagConditions = TAG_KEYS.map(
    (key, i) => `AND (d.m${i} = 0 OR (s.id IS NOT NULL AND CASE d.m${i} WHEN 1 THEN s.${key} IS NULL ELSE s.${key} = d.v${i} END))`,
  ).join(' ');
  const [rows, accounts] = await Promise.all([
    select<{ dataset: number; account_id: number; balance: number }>(
      `WITH d(k, f, t, m0, v0, m1, v1, m2, v2) AS MATERIALIZED (VALUES ${values.join(', ')})
       SELECT d.k AS dataset, l.account_id, SUM(l.amount) AS balance
         FROM ${ledgerLinesSql(basis, bounds)} l
         ${tagged ? 'LEFT JOIN splits s ON s.id = l.split_id' : ''}
         CROSS JOIN d
        WHERE (d.t IS NULL OR l.date <= d.t) AND (d.f IS NULL OR l.date >= d.f)
          ${tagged ? tagConditions : ''}
          ${conditions.map((c) => `AND ${c}`).join(' ')}
        GROUP BY d.k, l.account_id`,
      params,
    ),
    select<Omit<AccountTotal, 'balance'>>(ACCOUNT_LIST_SQL),
  ]);
  return byDataset(datasets, accounts, rows);
}

// Untagged datasets: each is a plain range, summed by account in SQL. A
// range the others cover day after day (a period's total beside its months)
// is their sum rather than a second reading of the same lines.
async function rangeDatasetTotals(datasets: readonly DatasetRange[], basis: Basis): Promise<AccountTotal[][]> {
  const parts = datasets.map((_, k) => coveringParts(datasets, k));
  const read = datasets.map((_, k) => k).filter((k) => parts[k] === null);
  const { accounts, balances: readBalances } = await rangeBalances(basis, read.map((k) => datasets[k]));
  const balances = datasets.map(() => new Map<number, number>());
  read.forEach((k, i) => (balances[k] = readBalances[i]));
  // A part is shorter than the range it covers, so summing the shorter
  // ranges first fills every covered one from complete parts.
  const span = (d: DatasetRange) => (d.from === null || d.to === null ? Infinity : Date.parse(d.to) - Date.parse(d.from));
  const covered = datasets.map((_, k) => k).filter((k) => parts[k] !== null);
  covered.sort((a, b) => span(datasets[a]) - span(datasets[b]));
  for (const k of covered) {
    for (const part of parts[k] as number[]) {
      for (const [account, balance] of balances[part]) balances[k].set(account, (balances[k].get(account) ?? 0) + balance);
    }
  }
  return balances.map((byAccount) => accounts.map((a) => ({ ...a, balance: byAccount.get(a.id) ?? 0 })));
}

// The other datasets that cover dataset k's bounded range exactly, one
// after the other with no day missed or counted twice; null when they don't.
export function coveringParts(datasets: readonly DatasetRange[], k: number): number[] | null {
  const { from, to } = datasets[k];
  if (from === null || to === null) return null;
  const parts: number[] = [];
  let next = from;
  while (next <= to) {
    const part = datasets.findIndex((d, i) => i !== k && d.from === next && d.to !== null && d.to <= to);
    if (part < 0) return null;
    parts.push(part);
    next = addDays(datasets[part].to as string, 1);
  }
  return parts.length > 1 ? parts : null;
}

function byDataset(
  datasets: readonly DatasetRange[],
  accounts: Omit<AccountTotal, 'balance'>[],
  rows: { dataset: number; account_id: number; balance: number }[],
): AccountTotal[][] {
  const balances = datasets.map(() => new Map<number, number>());
  for (const row of rows) balances[row.dataset].set(row.account_id, row.balance);
  return balances.map((byAccount) => accounts.map((a) => ({ ...a, balance: byAccount.get(a.id) ?? 0 })));
}

export interface TrackingChoices {
  project: { id: number; name: string }[];
  track1: { id: number; name: string }[];
  track2: { id: number; name: string }[];
  names: { project: string; track1: string | null; track2: string | null };
}

export async function trackingChoices(): Promise<TrackingChoices> {
  const [projects, options, categories] = await Promise.all([
    select<{ id: number; name: string }>(
      `SELECT p.id, c.name || ': ' || p.name AS name FROM projects p JOIN payees c ON c.id = p.customer_id
        ORDER BY c.name COLLATE NOCASE, p.name COLLATE NOCASE`,
    ),
    select<{ id: number; name: string; position: number }>(
      `SELECT o.id, o.name, c.position FROM tracking_options o JOIN tracking_categories c ON c.id = o.category_id
        ORDER BY o.name COLLATE NOCASE`,
    ),
    select<{ position: number; name: string }>('SELECT position, name FROM tracking_categories'),
  ]);
  const at = (position: number) => options.filter((o) => o.position === position).map(({ id, name }) => ({ id, name }));
  const named = (position: number) => categories.find((c) => c.position === position)?.name ?? null;
  return { project: projects, track1: at(1), track2: at(2), names: { project: 'Project', track1: named(1), track2: named(2) } };
}

export interface OpenDocument {
  id: number;
  kind: string;
  payee_id: number | null;
  party: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  total: number;
  paid: number;
}

const SIDES = {
  invoice: { document: 'invoice', credit: 'credit_memo', payment: 'payment' },
  bill: { document: 'bill', credit: 'vendor_credit', payment: 'bill_payment' },
} as const;

// The documents, credits and payments of one side as they stood on a day:
// totals signed so that what is owed is positive, and what was applied by
// then (applications whose other side is dated on or before the day).
export function openDocumentsAsOf(kind: 'invoice' | 'bill', asOf: string): Promise<OpenDocument[]> {
  const side = SIDES[kind];
  return select<OpenDocument>(
    `SELECT t.id, t.kind, t.payee_id, p.name AS party, t.reference AS number, t.date, t.due_date,
            (CASE WHEN t.kind = $2 THEN 1 ELSE -1 END) *
              COALESCE(CASE WHEN t.kind IN ('invoice', 'bill', 'credit_memo', 'vendor_credit')
                            THEN (SELECT ABS(SUM(s.amount)) FROM splits s JOIN accounts a ON a.id = s.account_id
                                   WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable'))
                            ELSE (SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0) END, 0) AS total,
            (CASE WHEN t.kind = $2 THEN 1 ELSE -1 END) * (
              COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa JOIN transactions o ON o.id = pa.payment_id
                         WHERE pa.invoice_id = t.id AND o.date <= $1), 0) +
              COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa JOIN transactions o ON o.id = pa.invoice_id
                         WHERE pa.payment_id = t.id AND o.date <= $1), 0)) AS paid
       FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
      WHERE t.kind IN ($2, $3, $4) AND t.date <= $1`,
    [asOf, side.document, side.credit, side.payment],
  );
}

export interface CustomerOpenItem {
  id: number;
  kind: string;
  date: string;
  reference: string | null;
  due_date: string | null;
  amount: number;
}

export function customerOpenItems(payeeId: number): Promise<CustomerOpenItem[]> {
  return select<CustomerOpenItem>(
    `SELECT t.id, t.kind, t.date, t.reference, t.due_date, SUM(s.amount) AS amount
       FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
      WHERE t.payee_id = $1 AND a.subtype = 'receivable'
      GROUP BY t.id HAVING SUM(s.amount) <> 0
      ORDER BY t.date, t.id`,
    [payeeId],
  );
}

export interface LedgerLine {
  row_key: string;
  account_id: number;
  transaction_id: number;
  kind: string;
  date: string;
  reference: string | null;
  payee: string | null;
  memo: string | null;
  amount: number;
}

const LINE_COLUMNS = `l.row_key, l.account_id, l.transaction_id, t.kind, l.date, t.reference, p.name AS payee,
  COALESCE(l.memo, t.memo) AS memo, l.amount`;

// Every line of the period with an amount, in general ledger order.
export function generalLedgerLines(from: string, to: string, basis: Basis): Promise<LedgerLine[]> {
  return select<LedgerLine>(
    `SELECT ${LINE_COLUMNS}
       FROM ${ledgerLinesSql(basis)} l JOIN transactions t ON t.id = l.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
      WHERE l.date >= $1 AND l.date <= $2 AND l.amount <> 0
      ORDER BY l.account_id, l.date, l.transaction_id, l.row_key`,
    [from, to],
  );
}

export interface AccountLine extends LedgerLine {
  account: string;
  account_type: string;
  payee_id: number | null;
}

export async function linesForAccounts(from: string, to: string, basis: Basis, accountIds: readonly number[]): Promise<AccountLine[]> {
  if (accountIds.length === 0) return [];
  return select<AccountLine>(
    `SELECT ${LINE_COLUMNS}, a.name AS account, a.type AS account_type, t.payee_id
       FROM ${ledgerLinesSql(basis)} l JOIN transactions t ON t.id = l.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
       JOIN accounts a ON a.id = l.account_id
      WHERE l.date >= $1 AND l.date <= $2 AND l.amount <> 0
        AND l.account_id IN (${accountIds.map((_, i) => `$${i + 3}`).join(', ')})
      ORDER BY l.date, l.transaction_id, l.row_key`,
    [from, to, ...accountIds],
  );
}

// All-time sums per kind of money account, for the dashboard; loans and
// lines of credit kept on card accounts are not cards. A kind whose accounts
// have no lines yet still has its row (of 0), so a company with a card
// account has a card total.
export function subtypeBalances(): Promise<{ subtype: string; total: number }[]> {
  return select<{ subtype: string; total: number }>(
    `SELECT CASE a.subtype WHEN 'credit_card' THEN 'card' ELSE a.subtype END AS subtype, COALESCE(SUM(s.amount), 0) AS total
       FROM accounts a LEFT JOIN splits s ON s.account_id = a.id
      WHERE a.subtype IN ('bank', 'receivable', 'payable') OR ${CARD_ACCOUNT_SQL}
      GROUP BY 1`,
  );
}

export interface MonthFlow {
  month: string;
  cash_in: number;
  cash_out: number;
}

// Money in and out of the bank accounts per month: each transaction's net on
// them, so a transfer between two of them counts in neither.
export function monthlyBankFlows(from: string, to: string): Promise<MonthFlow[]> {
  return select<MonthFlow>(
    `SELECT substr(n.date, 1, 7) AS month,
            COALESCE(SUM(CASE WHEN n.net > 0 THEN n.net END), 0) AS cash_in,
            COALESCE(-SUM(CASE WHEN n.net < 0 THEN n.net END), 0) AS cash_out
       FROM (SELECT t.date, SUM(s.amount) AS net
               FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
              WHERE t.date >= $1 AND t.date <= $2 AND a.subtype = 'bank'
              GROUP BY t.id) n
      GROUP BY 1 ORDER BY 1`,
    [from, to],
  );
}

export interface SalesLine {
  date: string;
  amount: number;
  account_id: number;
  account: string;
  transaction_id: number;
  kind: string;
  reference: string | null;
  customer_id: number | null;
  customer: string | null;
  description: string | null;
  rate: number | null;
  product_id: number | null;
  product: string | null;
  category: string | null;
  no_material_cost: number | null;
  cost_account_id: number | null;
  quantity: number | null;
  unit_cost: number | null;
}

// Every ledger line on an income account in the range, sales positive, with
// the share of its split's quantity it carries and what one unit cost: from
// the sale's own stock moves when it has them, else the product's cost in
// force on the day (before the first such cost, the oldest; without any,
// the product's own).
export function salesLines(from: string, to: string, basis: Basis): Promise<SalesLine[]> {
  return select<SalesLine>(
    `SELECT l.date, -l.amount AS amount, l.account_id, a.name AS account, l.transaction_id, t.kind, t.reference,
            t.payee_id AS customer_id, c.name AS customer, COALESCE(s.memo, t.memo) AS description, s.unit_price AS rate,
            s.product_id, p.name AS product, p.category, p.no_material_cost, p.cost_account_id,
            CASE WHEN s.quantity IS NULL THEN NULL
                 WHEN s.amount = 0 THEN s.quantity * l.share
                 ELSE s.quantity * l.amount * 1.0 / s.amount END AS quantity,
            CASE WHEN EXISTS (SELECT 1 FROM stock_moves m WHERE m.transaction_id = s.transaction_id AND m.product_id = s.product_id AND m.kind = 'sale')
                 THEN (SELECT CASE WHEN SUM(m.quantity) = 0 THEN NULL ELSE SUM(m.value) * 1.0 / SUM(m.quantity) END
                         FROM stock_moves m WHERE m.transaction_id = s.transaction_id AND m.product_id = s.product_id AND m.kind = 'sale')
                 ELSE COALESCE(
                   (SELECT pc.cost FROM product_costs pc WHERE pc.product_id = s.product_id AND pc.effective_from <= l.date ORDER BY pc.effective_from DESC LIMIT 1),
                   (SELECT pc.cost FROM product_costs pc WHERE pc.product_id = s.product_id ORDER BY pc.effective_from LIMIT 1),
                   p.cost) END AS unit_cost
       FROM ${ledgerLinesSql(basis)} l JOIN accounts a ON a.id = l.account_id JOIN transactions t ON t.id = l.transaction_id
       LEFT JOIN splits s ON s.id = l.split_id LEFT JOIN products p ON p.id = s.product_id LEFT JOIN payees c ON c.id = t.payee_id
      WHERE a.type = 'income' AND l.date >= $1 AND l.date <= $2
      ORDER BY l.date, l.transaction_id, l.row_key`,
    [from, to],
  );
}

// Income and expense amounts that belong to the time before the books:
// dated before the books start, or in an opening-balance journal.
export async function beforeBooksTotals(from: string, to: string, booksStart: string | null): Promise<Map<number, number>> {
  const rows = await select<{ account_id: number; amount: number }>(
    `SELECT s.account_id, SUM(s.amount) AS amount
       FROM splits s JOIN transactions t ON t.id = s.transaction_id JOIN accounts a ON a.id = s.account_id
      WHERE a.type IN ('income', 'expense') AND t.date >= $1 AND t.date <= $2
        AND (($3 IS NOT NULL AND t.date < $3)
             OR (t.kind = 'journal' AND (s.memo = 'Opening balance' OR t.memo LIKE 'Opening balance%')))
      GROUP BY s.account_id`,
    [from, to, booksStart],
  );
  return new Map(rows.map((r) => [r.account_id, r.amount]));
}

// The day of a project's first tagged line, from which its profit and loss
// runs; today when nothing is tagged with it yet.
export async function projectFirstDate(projectId: number): Promise<string> {
  const rows = await select<{ date: string | null }>(
    'SELECT MIN(t.date) AS date FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE s.project_id = $1 AND t.voided_at IS NULL',
    [projectId],
  );
  return rows[0]?.date ?? today();
}

// Expense accounts used in journal entries that also touch an inventory
// account: the month-end inventory entries.
export async function inventoryAdjustmentAccounts(): Promise<Set<number>> {
  const rows = await select<{ id: number }>(
    `SELECT DISTINCT s.account_id AS id
       FROM splits s JOIN accounts a ON a.id = s.account_id JOIN transactions t ON t.id = s.transaction_id
      WHERE a.type = 'expense' AND t.kind = 'journal'
        AND EXISTS (SELECT 1 FROM splits o JOIN accounts oa ON oa.id = o.account_id WHERE o.transaction_id = t.id AND oa.detail = 'inventory')`,
  );
  return new Set(rows.map((r) => r.id));
}

export interface PayeeChoice {
  id: number;
  name: string;
  is_customer: number;
  is_vendor: number;
  is_employee: number;
  is_active: number;
}

// Payees that appear on any transaction, by name.
export function payeesWithTransactions(): Promise<PayeeChoice[]> {
  return select<PayeeChoice>(
    `SELECT p.id, p.name, p.is_customer, p.is_vendor, p.is_employee, p.is_active FROM payees p
      WHERE EXISTS (SELECT 1 FROM transactions t WHERE t.payee_id = p.id)
      ORDER BY p.name COLLATE NOCASE`,
  );
}

export interface OpeningResultJournals {
  ids: number[];
  totals: Map<number, number>;
}

// Opening-balance journals dated before a day that touch only income and
// expense accounts and the given account, with at least one income or
// expense line: the results of the time before the books, as the moving-in
// importers entered them.
export async function openingResultJournals(before: string, accountId: number): Promise<OpeningResultJournals> {
  const rows = await select<{ transaction_id: number; account_id: number; amount: number; result: number }>(
    `SELECT s.transaction_id, s.account_id, s.amount, a.type IN ('income', 'expense') AS result
       FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
      WHERE t.kind = 'journal' AND t.memo LIKE 'Opening balance%' AND t.date < $1
        AND NOT EXISTS (SELECT 1 FROM splits o JOIN accounts oa ON oa.id = o.account_id
                         WHERE o.transaction_id = t.id AND oa.type NOT IN ('income', 'expense') AND o.account_id <> $2)
        AND EXISTS (SELECT 1 FROM splits o JOIN accounts oa ON oa.id = o.account_id
                     WHERE o.transaction_id = t.id AND oa.type IN ('income', 'expense'))
      ORDER BY t.date, t.id, s.id`,
    [before, accountId],
  );
  const ids: number[] = [];
  const totals = new Map<number, number>();
  for (const row of rows) {
    if (ids.at(-1) !== row.transaction_id) ids.push(row.transaction_id);
    if (row.result) totals.set(row.account_id, (totals.get(row.account_id) ?? 0) + row.amount);
  }
  return { ids, totals };
}
