// Each account's balance over date ranges, summed by account in SQL rather
// than line by line: what the statements read. Values are appended to the
// caller's parameters; amounts are cents, debit positive.
import type { SqlValue } from '../db';
import { dateWithin, RECOGNISED_AMOUNT, SETTLED_AR_AMOUNT, settlementCtes, type Basis, type LineBounds } from './ledgerLines';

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

// The cash basis by account: the splits of every transaction that is not a
// document, summed as on the accrual basis, and what the applications dated
// within the range settle, summed from one list of them. The applications
// are read once, within the bounds that hold for every range.
function cashTotalsSql(ranges: readonly DateRange[], params: SqlValue[]): string {
  const outer: LineBounds = {};
  if (ranges.every((r) => r.to !== null)) outer.to = `$${params.push(ranges.map((r) => r.to as string).sort().at(-1) as string)}`;
  if (ranges.every((r) => r.from !== null)) outer.from = `$${params.push(ranges.map((r) => r.from as string).sort()[0])}`;
  const branches = ranges.map((r, k) => {
    const plain = splitTotalsSql(r.from, r.to, params, '? NOT IN (SELECT id FROM docs)');
    const bounds: LineBounds = { from: r.from === null ? null : `$${params.push(r.from)}`, to: r.to === null ? null : `$${params.push(r.to)}` };
    const within = dateWithin('date', bounds);
    return `SELECT ${k} AS dataset, account_id, SUM(balance) AS balance FROM (
              ${plain}
              UNION ALL
              SELECT account_id, SUM(amount) FROM settled ${within ? `WHERE ${within}` : ''} GROUP BY account_id)
            GROUP BY account_id`;
  });
  return `WITH ${settlementCtes(outer)},
  settled AS MATERIALIZED (
    SELECT pa.date, d.ar_account AS account_id, ${SETTLED_AR_AMOUNT} AS amount FROM pa JOIN docs d ON d.id = pa.invoice_id
    UNION ALL
    SELECT pa.date, l.account_id, ${RECOGNISED_AMOUNT} FROM pa JOIN docs d ON d.id = pa.invoice_id JOIN lines l ON l.transaction_id = d.id)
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
