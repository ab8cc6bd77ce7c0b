// The register read a page at a time. Pages are found by their keys in the
// register's order (date, transaction, split, row key), never by skipping
// rows; counts, sums and lists are aggregates in the database; each line's
// balance is the sum of the lines before the page plus a running sum over the
// page's span; cleared marks are worked out for the page's own lines.
import { getDatabase, type SqlValue } from '../db';
import { clearedLinesSql, type QuerySql } from '../ledger';
import { REGISTER_ROW_COLUMNS, registerRowsSql, type Basis } from '../reports';
import { documentSearchSql, matchDocumentSearch } from '../sales';
import { lastPageSize, type PageCursor } from '../ui';
import type { RegisterFilter, RegisterPageRow } from './registerModel';

export const REGISTER_PAGE_SIZE = 100;

export interface RegisterKey {
  date: string;
  transactionId: number;
  sid: number;
  rowKey: string;
}

// Where a page starts, in the order the register shows its lines.
export type RegisterCursor = PageCursor<RegisterKey>;

export interface RegisterScope {
  accountId: number;
  from: string | null;
  to: string | null;
  basis: Basis;
  // Oldest first (a period with a start) or newest first.
  ascending: boolean;
}

export interface RegisterSummary {
  total: number;
  matched: number;
  debits: number;
  credits: number;
  sum: number;
  firstDate: string | null;
}

const KEY = '(r.date, r.transaction_id, r.sid, r.row_key)';
const ORDER_UP = 'r.date, r.transaction_id, r.sid, r.row_key';
const ORDER_DOWN = 'r.date DESC, r.transaction_id DESC, r.sid DESC, r.row_key DESC';

const money = (cents: string) => `printf('%,d.%02d', ${cents} / 100, ${cents} % 100)`;
const isVoidRow = "r.row_key LIKE 'v%'";

// The texts a line is searched by: its reference, payee, the other accounts
// (from the row's entry in "others"), its memo and its date as MM/DD/YYYY.
const HAYSTACK = `(COALESCE(t.reference, '') || ' ' || COALESCE(p.name, '') || ' ' ||
  CASE WHEN ${isVoidRow} THEN 'VOID' WHEN x.n > 1 THEN 'Split (' || x.n || ' accounts)' ELSE COALESCE(x.names, '—') END || ' ' ||
  CASE WHEN ${isVoidRow} THEN 'Void (was ' || ${money('COALESCE(t.void_amount, 0)')} || ')' || COALESCE(': ' || t.void_reason, '')
       ELSE COALESCE(NULLIF((SELECT s.memo FROM splits s WHERE s.id = r.split_id), ''), t.memo, '') END || ' ' ||
  substr(r.date, 6, 2) || '/' || substr(r.date, 9, 2) || '/' || substr(r.date, 1, 4))`;

// Each line's other accounts, in one pass, for the search.
const OTHERS = `others AS (
    SELECT r.row_key, COUNT(o.id) AS n, GROUP_CONCAT(a.name, ', ') AS names
      FROM reg r LEFT JOIN splits o ON o.transaction_id = r.transaction_id AND (r.split_id IS NULL OR o.id <> r.split_id)
      LEFT JOIN accounts a ON a.id = o.account_id
     GROUP BY r.row_key)`;

export type Built = QuerySql;

// The register's rows of the scope joined to their transactions, and the
// test a row must pass to be shown under the filter.
function filtered(scope: RegisterScope, filter: RegisterFilter): { cte: string; where: string; params: SqlValue[] } {
  const params: SqlValue[] = [scope.accountId, scope.from, scope.to];
  const conditions: string[] = [];
  const bind = (value: SqlValue) => {
    params.push(value);
    return `$${params.length}`;
  };
  if (filter.status === 'reconciled') conditions.push('r.reconciliation_id IS NOT NULL');
  if (filter.status === 'cleared' || filter.status === 'neither') {
    const cleared = `r.split_id IN (SELECT split_id FROM (${clearedLinesSql('$1', null)}))`;
    conditions.push('r.reconciliation_id IS NULL');
    conditions.push(filter.status === 'cleared' ? cleared : `(r.split_id IS NULL OR NOT ${cleared})`);
  }
  if (filter.kind !== 'all') conditions.push(`t.kind = ${bind(filter.kind)}`);
  if (filter.payee !== '') conditions.push(`p.name = ${bind(filter.payee)}`);
  if (filter.from !== '') conditions.push(`r.date >= ${bind(filter.from)}`);
  if (filter.to !== '') conditions.push(`r.date <= ${bind(filter.to)}`);
  const search = matchDocumentSearch(filter.search);
  if (search.kind !== 'all') {
    const built = documentSearchSql(search, HAYSTACK, 'ABS(r.amount)', params.length + 1);
    params.push(...built.params);
    conditions.push(built.sql);
  }
  // Rows are joined to their transaction, payee and other accounts only when
  // a condition reads them.
  const joins = [
    filter.kind !== 'all' || filter.payee !== '' || search.kind !== 'all' ? 'JOIN transactions t ON t.id = r.transaction_id' : '',
    filter.payee !== '' || search.kind !== 'all' ? 'LEFT JOIN payees p ON p.id = t.payee_id' : '',
    search.kind !== 'all' ? 'JOIN others x ON x.row_key = r.row_key' : '',
  ].filter(Boolean);
  const cte = `reg AS MATERIALIZED (${registerRowsSql(scope.basis, { account: '$1', from: '$2', to: '$3' })}),
    ${search.kind !== 'all' ? `${OTHERS},` : ''}
    shown AS (SELECT r.* FROM reg r ${joins.join(' ')} WHERE ${conditions.length > 0 ? conditions.join(' AND ') : '1'})`;
  return { cte, where: conditions.join(' AND '), params };
}

async function select<T>(built: Built): Promise<T[]> {
  const db = await getDatabase();
  return db.select<T>(built.sql, built.params);
}

// Counts and sums of the scope and of the lines the filter keeps.
export function registerSummarySql(scope: RegisterScope, filter: RegisterFilter): Built {
  if (isWholeRegister(scope, filter)) return wholeSummarySql(scope.accountId);
  const { cte, params } = filtered(scope, filter);
  return {
    sql: `WITH ${cte}
      SELECT (SELECT COUNT(*) FROM reg) AS total, (SELECT COALESCE(SUM(amount), 0) FROM reg) AS sum,
             (SELECT MIN(date) FROM reg) AS firstDate,
             COUNT(*) AS matched,
             COALESCE(SUM(CASE WHEN amount > 0 THEN amount ELSE 0 END), 0) AS debits,
             COALESCE(SUM(CASE WHEN amount < 0 THEN -amount ELSE 0 END), 0) AS credits
        FROM shown`,
    params,
  };
}

export async function loadRegisterSummary(scope: RegisterScope, filter: RegisterFilter): Promise<RegisterSummary> {
  const rows = await select<RegisterSummary>(registerSummarySql(scope, filter));
  return rows[0] ?? { total: 0, matched: 0, debits: 0, credits: 0, sum: 0, firstDate: null };
}

// The kinds and payee names present among all the register's lines, for the
// filter's lists.
export function registerChoicesSql(scope: RegisterScope): Built {
  return {
    sql: `WITH reg AS (${registerRowsSql(scope.basis, { account: '$1', from: '$2', to: '$3' })})
      SELECT json_group_array(DISTINCT t.kind) AS kinds,
             json_group_array(DISTINCT p.name) FILTER (WHERE p.name IS NOT NULL) AS payees
        FROM reg r JOIN transactions t ON t.id = r.transaction_id LEFT JOIN payees p ON p.id = t.payee_id`,
    params: [scope.accountId, scope.from, scope.to],
  };
}

export async function loadRegisterChoices(scope: RegisterScope): Promise<{ kinds: string[]; payees: string[] }> {
  const rows = await select<{ kinds: string; payees: string }>(registerChoicesSql(scope));
  const parse = (text: string | undefined) => (text ? (JSON.parse(text) as string[]) : []);
  return { kinds: parse(rows[0]?.kinds), payees: parse(rows[0]?.payees).sort((a, b) => a.localeCompare(b)) };
}

export interface RegisterPage {
  rows: RegisterPageRow[];
  cleared: Set<number>;
  first: RegisterKey | null;
  last: RegisterKey | null;
}

const keyOf = (row: { date: string; transaction_id: number; sid: number; row_key: string }): RegisterKey => ({
  date: row.date,
  transactionId: row.transaction_id,
  sid: row.sid,
  rowKey: row.row_key,
});

// The whole register of an account on the accrual basis, unfiltered: the case
// a register opens in. Its counts and sums come from the splits' own index and
// its pages walk the transactions' date index from the cursor, so opening and
// paging do not read every line of a big account.
function isWholeRegister(scope: RegisterScope, filter: RegisterFilter): boolean {
  return scope.basis === 'accrual' && scope.from === null && scope.to === null && filtered(scope, filter).where === '';
}

const LINES_IN_DATE_ORDER = 'transactions t CROSS JOIN splits s ON s.transaction_id = t.id';

function wholeSummarySql(accountId: number): Built {
  return {
    sql: `SELECT c.n + v.n AS total, c.n + v.n AS matched, c.sum, c.debits, c.credits,
        (SELECT MIN(d) FROM (SELECT (SELECT t.date FROM ${LINES_IN_DATE_ORDER} WHERE s.account_id = $1 AND s.amount <> 0
                                      ORDER BY t.date LIMIT 1) AS d
                             UNION ALL SELECT MIN(date) FROM transactions WHERE void_account_id = $1)) AS firstDate
        FROM (SELECT COUNT(*) AS n, COALESCE(SUM(amount), 0) AS sum,
                     COALESCE(SUM(CASE WHEN amount > 0 THEN amount ELSE 0 END), 0) AS debits,
                     COALESCE(SUM(CASE WHEN amount < 0 THEN -amount ELSE 0 END), 0) AS credits
                FROM splits WHERE account_id = $1 AND amount <> 0) c,
             (SELECT COUNT(*) AS n FROM transactions WHERE void_account_id = $1) v`,
    params: [accountId],
  };
}

interface PageSide {
  // The keyset test against the cursor's key, as a comparison operator.
  op: '<' | '>' | null;
  key: RegisterKey | null;
  fromLow: boolean;
  limit: number;
}

// In ascending key terms: which side of the cursor, and whether the page is
// read from the low end or the high end.
function pageSide(scope: RegisterScope, cursor: RegisterCursor, matched: number): PageSide {
  if ('after' in cursor) return { op: scope.ascending ? '>' : '<', key: cursor.after, fromLow: scope.ascending, limit: REGISTER_PAGE_SIZE };
  if ('before' in cursor) return { op: scope.ascending ? '<' : '>', key: cursor.before, fromLow: !scope.ascending, limit: REGISTER_PAGE_SIZE };
  if (cursor.at === 'first') return { op: null, key: null, fromLow: scope.ascending, limit: REGISTER_PAGE_SIZE };
  return { op: null, key: null, fromLow: !scope.ascending, limit: lastPageSize(matched, REGISTER_PAGE_SIZE) };
}

// A page of the whole register. The running balance is the page's own window
// sum after the lines before it; those are summed from the nearer end: from
// the newest when the register shows newest first (all lines less those from
// the page on), else from the oldest.
function wholePageSql(scope: RegisterScope, side: PageSide): Built {
  const params: SqlValue[] = [scope.accountId];
  const bind = (value: SqlValue) => {
    params.push(value);
    return `$${params.length}`;
  };
  let splitCondition = '';
  let voidCondition = '';
  if (side.op && side.key) {
    const date = bind(side.key.date);
    const key = `(${date}, ${bind(side.key.transactionId)}, ${bind(side.key.sid)}, ${bind(side.key.rowKey)})`;
    // The plain date bound lets the date index find where the page starts.
    const dateBound = `t.date ${side.op}= ${date}`;
    splitCondition = ` AND ${dateBound} AND (t.date, t.id, s.id, 's' || s.id) ${side.op} ${key}`;
    voidCondition = ` AND ${dateBound} AND (t.date, t.id, 0, 'v' || t.id) ${side.op} ${key}`;
  }
  const direction = side.fromLow ? '' : ' DESC';
  const before = scope.ascending
    ? `(SELECT COALESCE(SUM(s.amount), 0) FROM ${LINES_IN_DATE_ORDER}
         WHERE s.account_id = $1 AND t.date <= (SELECT date FROM lo) AND (t.date, t.id, s.id, 's' || s.id) < (SELECT * FROM lo))`
    : `(SELECT COALESCE(SUM(amount), 0) FROM splits WHERE account_id = $1)
       - (SELECT COALESCE(SUM(s.amount), 0) FROM ${LINES_IN_DATE_ORDER}
           WHERE s.account_id = $1 AND t.date >= (SELECT date FROM lo) AND (t.date, t.id, s.id, 's' || s.id) >= (SELECT * FROM lo))`;
  return {
    sql: `WITH page AS MATERIALIZED (
        SELECT 's' || s.id AS row_key, s.id AS split_id, s.transaction_id, t.date, s.amount, s.id AS sid, s.reconciliation_id
          FROM ${LINES_IN_DATE_ORDER} WHERE s.account_id = $1 AND s.amount <> 0${splitCondition}
        UNION ALL
        SELECT 'v' || t.id, NULL, t.id, t.date, 0, 0, NULL FROM transactions t WHERE t.void_account_id = $1${voidCondition}
        ORDER BY date${direction}, transaction_id${direction}, sid${direction}, row_key${direction} LIMIT ${side.limit}),
      lo AS (SELECT r.date, r.transaction_id, r.sid, r.row_key FROM page r ORDER BY ${ORDER_UP} LIMIT 1),
      before AS (SELECT ${before} AS sum)
      SELECT ${REGISTER_ROW_COLUMNS}, r.sid, before.sum + SUM(r.amount) OVER (ORDER BY ${ORDER_UP}) AS running
        FROM page r JOIN transactions t ON t.id = r.transaction_id LEFT JOIN payees p ON p.id = t.payee_id, before
       ORDER BY ${scope.ascending ? ORDER_UP : ORDER_DOWN}`,
    params,
  };
}

// One page of shown lines, in display order, each with the running sum of the
// whole register (not only the shown lines) up to it. `matched` is how many
// lines the filter keeps, which sizes the last page.
export function registerPageSql(scope: RegisterScope, filter: RegisterFilter, cursor: RegisterCursor, matched: number): Built {
  const side = pageSide(scope, cursor, matched);
  if (isWholeRegister(scope, filter)) return wholePageSql(scope, side);
  const { cte, params } = filtered(scope, filter);
  const bind = (value: SqlValue) => {
    params.push(value);
    return `$${params.length}`;
  };
  const condition =
    side.op && side.key ? `${KEY} ${side.op} (${bind(side.key.date)}, ${bind(side.key.transactionId)}, ${bind(side.key.sid)}, ${bind(side.key.rowKey)})` : '1';
  const { fromLow, limit } = side;
  return {
    sql: `WITH ${cte},
      page AS MATERIALIZED (SELECT r.* FROM shown r WHERE ${condition}
               ORDER BY ${fromLow ? ORDER_UP : ORDER_DOWN} LIMIT ${limit}),
      lo AS (SELECT r.date, r.transaction_id, r.sid, r.row_key FROM page r ORDER BY ${ORDER_UP} LIMIT 1),
      hi AS (SELECT r.date, r.transaction_id, r.sid, r.row_key FROM page r ORDER BY ${ORDER_DOWN} LIMIT 1),
      span AS (SELECT r.row_key, SUM(r.amount) OVER (ORDER BY ${ORDER_UP}) AS run FROM reg r
               WHERE ${KEY} >= (SELECT * FROM lo) AND ${KEY} <= (SELECT * FROM hi)),
      before AS (SELECT COALESCE(SUM(r.amount), 0) AS sum FROM reg r WHERE ${KEY} < (SELECT * FROM lo))
      SELECT ${REGISTER_ROW_COLUMNS}, r.sid, before.sum + span.run AS running
        FROM page r JOIN span ON span.row_key = r.row_key
        JOIN transactions t ON t.id = r.transaction_id LEFT JOIN payees p ON p.id = t.payee_id, before
       ORDER BY ${scope.ascending ? ORDER_UP : ORDER_DOWN}`,
    params,
  };
}

// The page's lines that cleared the bank.
export function registerClearedSql(accountId: number, splitIds: readonly number[]): Built {
  return { sql: clearedLinesSql('$1', '$2'), params: [accountId, JSON.stringify(splitIds)] };
}

export async function loadRegisterPage(scope: RegisterScope, filter: RegisterFilter, cursor: RegisterCursor, matched: number): Promise<RegisterPage> {
  const rows = await select<RegisterPageRow & { sid: number }>(registerPageSql(scope, filter, cursor, matched));
  const splitIds = rows.map((row) => row.split_id).filter((id): id is number => id !== null);
  const cleared = new Set<number>();
  if (splitIds.length > 0) {
    const marks = await select<{ split_id: number }>(registerClearedSql(scope.accountId, splitIds));
    for (const mark of marks) cleared.add(mark.split_id);
  }
  return {
    rows,
    cleared,
    first: rows.length > 0 ? keyOf(rows[0]) : null,
    last: rows.length > 0 ? keyOf(rows[rows.length - 1]) : null,
  };
}
