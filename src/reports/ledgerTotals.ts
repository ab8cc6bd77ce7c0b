// Each account's balance over date ranges, summed by account in SQL rather
// than line by line: what the statements read. Values are appended to the
// caller's parameters; amounts are cents, debit positive.
import type { SqlValue } from '../db';
import { dateWithin, type Basis, type LineBounds } from './ledgerLines';

export interface DateRange {
  from: string | null;
  to: string | null;
}

// A range cut along calendar months: the whole months it covers (first and
// last as YYYY-MM, either open-ended), and the days of the months it only
// partly covers.
export interface MonthCut {
  months: { first: string | null; last: string | null } | null;
  days: DateRange[];
}

const PLAIN_DAY = /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;

const monthOf = (day: string) => day.slice(0, 7);

function shiftMonth(month: string, by: number): string {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + by;
  return `${String(Math.floor(index / 12)).padStart(4, '0')}-${String((index % 12) + 1).padStart(2, '0')}`;
}

function lastDayOf(month: string): string {
  const days = new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5, 7)), 0)).getUTCDate();
  return `${month}-${String(days).padStart(2, '0')}`;
}

// Null when a bound isn't a plain YYYY-MM-DD day: such a range is read line
// by line, comparing dates as text as always.
export function cutByMonths({ from, to }: DateRange): MonthCut | null {
  if ((from !== null && !PLAIN_DAY.test(from)) || (to !== null && !PLAIN_DAY.test(to))) return null;
  const fromWhole = from === null || from.endsWith('-01');
  const toWhole = to === null || to === lastDayOf(monthOf(to));
  const first = from === null ? null : fromWhole ? monthOf(from) : shiftMonth(monthOf(from), 1);
  const last = to === null ? null : toWhole ? monthOf(to) : shiftMonth(monthOf(to), -1);
  if (first !== null && last !== null && first > last) return { months: null, days: [{ from, to }] };
  const days: DateRange[] = [];
  if (!fromWhole) days.push({ from, to: lastDayOf(monthOf(from!)) });
  if (!toWhole) days.push({ from: `${monthOf(to!)}-01`, to });
  return { months: { first, last }, days };
}

// Lines summed by account within the days given, as SQL answering
// (account_id, balance).
type DaysSql = (days: DateRange, params: SqlValue[]) => string;

const sumByAccount = (parts: string[]) =>
  parts.length === 1 ? parts[0] : `SELECT account_id, SUM(balance) AS balance FROM (${parts.join(' UNION ALL ')}) GROUP BY account_id`;

// Each account's sum over the range: the whole months from the monthly
// sums the back end keeps (split_months: `monthSum` of each row), the days
// of the months the range cuts through from the lines.
function totalsByMonths(range: DateRange, params: SqlValue[], monthSum: string, days: DaysSql): string {
  const cut = cutByMonths(range);
  if (!cut) return days(range, params);
  const parts = cut.days.map((d) => days(d, params));
  if (cut.months) {
    const { first, last } = cut.months;
    const within = [first === null ? null : `month >= $${params.push(first)}`, last === null ? null : `month <= $${params.push(last)}`].filter(Boolean);
    parts.unshift(`SELECT account_id, SUM(${monthSum}) AS balance FROM split_months ${within.length ? `WHERE ${within.join(' AND ')}` : ''} GROUP BY account_id`);
  }
  return sumByAccount(parts);
}

const boundsOf = (days: DateRange, params: SqlValue[]): LineBounds => ({
  from: days.from === null ? null : `$${params.push(days.from)}`,
  to: days.to === null ? null : `$${params.push(days.to)}`,
});

// The splits of the transactions dated within the days, reached through the
// date index and a splits index alone.
const splitDays: DaysSql = (days, params) => {
  const within = dateWithin('t.date', boundsOf(days, params));
  if (!within) return 'SELECT account_id, SUM(amount) AS balance FROM splits GROUP BY account_id';
  return `SELECT s.account_id, SUM(s.amount) AS balance FROM transactions t CROSS JOIN splits s ON s.transaction_id = t.id
           WHERE ${within} GROUP BY s.account_id`;
};

// The stored cash-basis rows dated within the days: keyed by account and
// date, so an account's rows are one seek, read in order.
const cashDays: DaysSql = (days, params) => {
  const within = dateWithin('c.date', boundsOf(days, params));
  return `SELECT a.id AS account_id, SUM(c.amount) AS balance FROM accounts a CROSS JOIN cash_basis_lines c ON c.account_id = a.id${within ? ` AND ${within}` : ''}
           GROUP BY a.id`;
};

// Each account's sum of the splits dated within a range, as SQL answering
// (account_id, balance). The back end keeps every account's splits summed by
// month, so a statement reads a few hundred month rows and only the lines
// of the months its dates cut through, however long the books' history.
function splitTotalsSql(range: DateRange, params: SqlValue[]): string {
  return totalsByMonths(range, params, 'amount', splitDays);
}

// The same with what the stored cash-basis rows change, which the back end
// sums by month beside the splits.
function storedCashTotalsSql(range: DateRange, params: SqlValue[]): string {
  return totalsByMonths(range, params, 'amount + cash_change', (days, p) => sumByAccount([splitDays(days, p), cashDays(days, p)]));
}

// The dataset of the one row a cash reading adds when documents changed
// since their cash-basis rows were written: the totals are right all the
// same (those documents' rows are computed on the read), and the caller
// has them brought up to date so the next reading needn't.
export const STALE_DOCUMENTS = -1;

// The cash basis by account, as the accrual totals corrected document by
// document. The back end keeps, for each invoice, bill and credit, what the
// cash basis adds on each account and day (its own lines taken back on its
// date, what each application recognises on the application's day, settled
// as the ledger lines settle it) in cash_basis_lines, and those summed by
// account and month beside the splits. Documents changed since their rows
// were written have none; cash_basis_pending computes theirs on the read
// (nothing once the page has brought them up to date), once for every
// range: each further reading of it would cost as much again.
function cashTotalsSql(ranges: readonly DateRange[], params: SqlValue[]): string {
  const stored = ranges.map((r, k) => `SELECT ${k} AS dataset, account_id, balance FROM (${storedCashTotalsSql(r, params)})`);
  const bounds = ranges.map((r, k) => `(${k}, $${params.push(r.from)}, $${params.push(r.to)})`);
  return `WITH pending AS MATERIALIZED (SELECT account_id, date, amount FROM cash_basis_pending),
               ranges(k, f, t) AS (VALUES ${bounds.join(', ')})
          SELECT dataset, account_id, SUM(balance) AS balance FROM (
            ${stored.join(' UNION ALL ')}
            UNION ALL
            SELECT r.k, p.account_id, SUM(p.amount) FROM pending p CROSS JOIN ranges r
             WHERE (r.f IS NULL OR p.date >= r.f) AND (r.t IS NULL OR p.date <= r.t) GROUP BY r.k, p.account_id)
          GROUP BY dataset, account_id
          UNION ALL
          SELECT ${STALE_DOCUMENTS}, NULL, NULL WHERE EXISTS (SELECT 1 FROM cash_basis_stale)`;
}

// Every account's balance in each range, as SQL answering (dataset,
// account_id, balance) with the range's index as its dataset (and, on the
// cash basis, the STALE_DOCUMENTS row). Each range is a branch of its own
// of the one query.
export function rangeTotalsSql(basis: Basis, ranges: readonly DateRange[], params: SqlValue[]): string {
  if (basis === 'cash') return cashTotalsSql(ranges, params);
  return ranges.map((r, k) => `SELECT ${k} AS dataset, account_id, balance FROM (${splitTotalsSql(r, params)})`).join(' UNION ALL ');
}
