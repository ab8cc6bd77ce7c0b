// Report data queries the ledger screens read: every account's balance over a
// range, an account's register lines and its balance before a day. All
// amounts are cents, debit positive; optional bounds are bound once and
// tested for null where they are used.
import { saveTogether, type SqlValue, selectRows as select } from '../db';
import type { StatementAccount } from '../ledger';
import { ledgerLinesSql, type Basis, type LineBounds } from './ledgerLines';
import { rangeTotalsSql, STALE_DOCUMENTS, type DateRange } from './ledgerTotals';

// An account with its balance, as the statements take it.
export type AccountTotal = StatementAccount & { cash_flow: string | null };

export type TagFilters = Partial<Record<'project_id' | 'track1_id' | 'track2_id', number | null>>;

// The conditions on ledger lines `l` of a tag filter; values are appended
// to the parameters. A line without a split never passes.
export function tagFilterConditions(filters: TagFilters, params: SqlValue[]): string[] {
  return (Object.keys(filters) as (keyof TagFilters)[]).map((column) => {
    const value = filters[column];
    if (value === null || value === undefined) return `l.split_id IN (SELECT id FROM splits WHERE ${column} IS NULL)`;
    return `l.split_id IN (SELECT id FROM splits WHERE ${column} = $${params.push(value)})`;
  });
}

let settling: Promise<void> | null = null;

// Brings the documents changed since their cash-basis rows were written up
// to date, in one transaction, once a cash reading found some: the next
// reading would otherwise settle each of them again. Readings at once share
// one. Read-only books refuse the write; their readings settle the changed
// documents themselves and are as right, so a refusal is no failure.
export function settleChangedDocuments(): Promise<void> {
  settling ??= (async () => {
    try {
      await saveTogether([
        {
          sql: `INSERT INTO cash_basis_lines (account_id, date, transaction_id, amount)
                SELECT account_id, date, transaction_id, amount FROM cash_basis_pending`,
        },
        { sql: 'DELETE FROM cash_basis_stale' },
      ]);
    } catch {
      // Read-only books: see above.
    } finally {
      settling = null;
    }
  })();
  return settling;
}

// Settled when the documents a cash reading found changed are up to date.
export function changedDocumentsSettled(): Promise<void> {
  return settling ?? Promise.resolve();
}

// The chart as the statements list it, in chart order.
export const ACCOUNT_LIST_SQL = 'SELECT id, code, name, type, subtype, is_active, cost_of_sales, detail, cash_flow FROM accounts ORDER BY code, name';

// Every account's balance in each range, summed by account, with the chart
// beside it. The sums are asked for first: the pool lends the connection
// given back last, which is the one the previous sums ran on (they finish
// after the chart), so they read pages already in its cache instead of
// alternating between two connections and filling each one's cache in turn.
export async function rangeBalances(
  basis: Basis,
  ranges: readonly DateRange[],
): Promise<{ accounts: Omit<AccountTotal, 'balance'>[]; balances: Map<number, number>[] }> {
  const params: SqlValue[] = [];
  const [rows, accounts] = await Promise.all([
    select<{ dataset: number; account_id: number; balance: number }>(rangeTotalsSql(basis, ranges, params), params),
    select<Omit<AccountTotal, 'balance'>>(ACCOUNT_LIST_SQL),
  ]);
  const balances = ranges.map(() => new Map<number, number>());
  for (const row of rows) {
    if (row.dataset === STALE_DOCUMENTS) void settleChangedDocuments();
    else balances[row.dataset].set(row.account_id, row.balance);
  }
  return { accounts, balances };
}

// Each account's balance over the range: summed by account through the
// indexes without a tag filter; with one, from the ledger lines, where only
// the bounds given become conditions and a line without a split (a
// cash-basis reversal) never passes.
export async function accountTotals(to: string | null = null, from: string | null = null, basis: Basis = 'accrual', filters: TagFilters = {}): Promise<AccountTotal[]> {
  const filtered = Object.keys(filters).length > 0;
  if (basis === 'cash' && !filtered) {
    const { accounts, balances } = await rangeBalances(basis, [{ from, to }]);
    return accounts.map((a) => ({ ...a, balance: balances[0].get(a.id) ?? 0 }));
  }
  const params: SqlValue[] = [];
  return select<AccountTotal>(
    `SELECT a.id, a.code, a.name, a.type, a.subtype, a.is_active, a.cost_of_sales, a.detail, a.cash_flow,
            COALESCE(b.balance, 0) AS balance
       FROM accounts a LEFT JOIN (${filtered ? ledgerTotalsSql(to, from, basis, filters, params) : rangeTotalsSql(basis, [{ from, to }], params)}) b
         ON b.account_id = a.id
      ORDER BY a.code, a.name`,
    params,
  );
}

function ledgerTotalsSql(to: string | null, from: string | null, basis: Basis, filters: TagFilters, params: SqlValue[]): string {
  const conditions: string[] = [];
  const bounds: LineBounds = {};
  if (to !== null) conditions.push(`l.date <= ${(bounds.to = `$${params.push(to)}`)}`);
  if (from !== null) conditions.push(`l.date >= ${(bounds.from = `$${params.push(from)}`)}`);
  conditions.push(...tagFilterConditions(filters, params));
  return `SELECT l.account_id, SUM(l.amount) AS balance FROM ${ledgerLinesSql(basis, bounds)} l
          ${conditions.length > 0 ? `WHERE ${conditions.join(' AND ')}` : ''}
          GROUP BY l.account_id`;
}

export interface RegisterPlaceholders {
  account: string;
  from: string;
  to: string;
}

// The register's own rows of one account: its ledger lines of non-zero
// amount within the bounds, and one row for each voided check paid from it
// (amount 0, so its number and payee still show). `sid` and the row key
// complete the order (date, transaction, split) into a unique key.
export function registerRowsSql(basis: Basis, p: RegisterPlaceholders): string {
  return `SELECT l.row_key, l.split_id, l.transaction_id, l.date, l.amount, COALESCE(l.split_id, 0) AS sid,
                 l.reconciliation_id
            FROM ${ledgerLinesSql(basis)} l
           WHERE l.account_id = ${p.account} AND l.amount <> 0
             AND (${p.from} IS NULL OR l.date >= ${p.from}) AND (${p.to} IS NULL OR l.date <= ${p.to})
          UNION ALL
          SELECT 'v' || t.id, NULL, t.id, t.date, 0, 0, NULL
            FROM transactions t
           WHERE t.void_account_id = ${p.account}
             AND (${p.from} IS NULL OR t.date >= ${p.from}) AND (${p.to} IS NULL OR t.date <= ${p.to})`;
}

// The columns a register shows of a row `r` of registerRowsSql, joined to its
// transaction `t` and payee `p`. (A line's memo is its split's, also on the
// cash basis, where a recognised line stands for a document's split.)
export const REGISTER_ROW_COLUMNS = `r.transaction_id, t.kind, r.row_key, r.split_id, r.date, t.reference, t.memo,
  (SELECT s.memo FROM splits s WHERE s.id = r.split_id) AS split_memo, p.name AS payee_name, r.amount, r.reconciliation_id IS NOT NULL AS reconciled,
  (SELECT GROUP_CONCAT(a.name, ', ') FROM splits o JOIN accounts a ON a.id = o.account_id
    WHERE o.transaction_id = r.transaction_id AND (r.split_id IS NULL OR o.id <> r.split_id)) AS other_accounts,
  (SELECT COUNT(*) FROM splits o WHERE o.transaction_id = r.transaction_id AND (r.split_id IS NULL OR o.id <> r.split_id)) AS other_count,
  CASE WHEN r.row_key LIKE 'v%' THEN t.void_amount END AS void_amount,
  CASE WHEN r.row_key LIKE 'v%' THEN t.void_reason END AS void_reason,
  COALESCE((SELECT s.stock_cost FROM splits s WHERE s.id = r.split_id), 0) AS generated`;

export interface RegisterLine {
  transaction_id: number;
  kind: string | null;
  row_key: string;
  split_id: number | null;
  date: string;
  reference: string | null;
  memo: string | null;
  split_memo: string | null;
  payee_name: string | null;
  amount: number;
  reconciled: number;
  other_accounts: string | null;
  other_count: number;
  void_amount: number | null;
  void_reason: string | null;
  generated: number;
}

export async function balanceBefore(accountId: number, date: string | null, basis: Basis): Promise<number> {
  if (!date) return 0;
  const rows = await select<{ balance: number }>(
    `SELECT COALESCE(SUM(l.amount), 0) AS balance FROM ${ledgerLinesSql(basis)} l WHERE l.account_id = $1 AND l.date < $2`,
    [accountId, date],
  );
  return rows[0]?.balance ?? 0;
}
