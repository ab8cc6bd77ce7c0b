// Each account's balance over date ranges, summed by account in SQL rather
// than line by line: what the statements read. Values are appended to the
// caller's parameters; amounts are cents, debit positive.
import type { SqlValue } from '../db';
import { dateWithin, type Basis, type LineBounds } from './ledgerLines';

export interface DateRange {
  from: string | null;
  to: string | null;
}

// Each account's sum of the splits dated within a range, as SQL answering
// (account_id, balance), keeping only the transactions that pass `keep`
// (a condition on a transaction id, `?` standing for the id). A range reads
// its transactions through the date index and their lines through a splits
// index alone. A balance as of a day is every line's sum, straight from the
// account index, less the lines dated after the day: little for a recent
// day, where joining every line to its date would cost a lookup per line.
export function splitTotalsSql(from: string | null, to: string | null, params: SqlValue[], keep = ''): string {
  const kept = (id: string) => (keep ? ` AND ${keep.replace('?', id)}` : '');
  const dated = (where: string, sign: string) =>
    `SELECT s.account_id, ${sign}SUM(s.amount) AS balance FROM transactions t CROSS JOIN splits s ON s.transaction_id = t.id
      WHERE ${where}${kept('t.id')} GROUP BY s.account_id`;
  const everything = `SELECT account_id, SUM(amount) AS balance FROM splits ${keep ? `WHERE ${keep.replace('?', 'transaction_id')}` : ''} GROUP BY account_id`;
  if (from !== null) {
    const within = [`t.date >= $${params.push(from)}`, ...(to === null ? [] : [`t.date <= $${params.push(to)}`])];
    return dated(within.join(' AND '), '');
  }
  if (to === null) return everything;
  return `SELECT account_id, SUM(balance) AS balance FROM (${everything} UNION ALL ${dated(`t.date > $${params.push(to)}`, '-')}) GROUP BY account_id`;
}

// The cash basis by account, as the accrual totals corrected document by
// document. The back end keeps, for each invoice, bill and credit, what the
// cash basis adds on each account and day (its own lines taken back on its
// date, what each application recognises on the application's day, settled
// as the ledger lines settle it) in cash_basis_lines, keyed by account and
// date: an account's rows within a range are one seek, read in order, from
// the accounts rather than by sorting the rows. Documents changed since
// their rows were written have none; cash_basis_pending computes theirs on
// the read (nothing once the page has brought them up to date).
function cashTotalsSql(ranges: readonly DateRange[], params: SqlValue[]): string {
  const branches = ranges.map((r, k) => {
    const accrual = splitTotalsSql(r.from, r.to, params);
    const bounds: LineBounds = { from: r.from === null ? null : `$${params.push(r.from)}`, to: r.to === null ? null : `$${params.push(r.to)}` };
    const stored = dateWithin('c.date', bounds);
    const pending = dateWithin('p.date', bounds);
    return `SELECT ${k} AS dataset, account_id, SUM(balance) AS balance FROM (
              ${accrual}
              UNION ALL
              SELECT a.id, SUM(c.amount) FROM accounts a CROSS JOIN cash_basis_lines c ON c.account_id = a.id${stored ? ` AND ${stored}` : ''}
               GROUP BY a.id
              UNION ALL
              SELECT p.account_id, SUM(p.amount) FROM pending p ${pending ? `WHERE ${pending}` : ''} GROUP BY p.account_id)
            GROUP BY account_id`;
  });
  // Settled once for every range, however many there are.
  return `WITH pending AS MATERIALIZED (SELECT account_id, date, amount FROM cash_basis_pending)
          ${branches.join(' UNION ALL ')}`;
}

// Every account's balance in each range, as SQL answering (dataset,
// account_id, balance) with the range's index as its dataset. Each range is
// a branch of its own of the one query: sharing one pass over the lines
// would cost a comparison per line and range.
export function rangeTotalsSql(basis: Basis, ranges: readonly DateRange[], params: SqlValue[]): string {
  if (basis === 'cash') return cashTotalsSql(ranges, params);
  return ranges.map((r, k) => `SELECT ${k} AS dataset, account_id, balance FROM (${splitTotalsSql(r.from, r.to, params)})`).join(' UNION ALL ');
}
