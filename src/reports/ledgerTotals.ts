// Each account's balance over date ranges, summed by account in SQL rather
// than line by line: what the statements read. Values are appended to the
// caller's parameters; amounts are cents, debit positive.
import type { SqlValue } from '../db';
import { CREDIT_KINDS, dateWithin, DOCUMENT_KINDS, recognisedAmount, settledArAmount, type Basis, type LineBounds } from './ledgerLines';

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
// document: a document's lines move from its own date to the days its
// applications count on, in the shares they settle. Most documents are paid
// at once: one receivable or payable line settled by one application of its
// whole amount recognises each line exactly, so such a document only moves,
// whole, to that application's day (`paid_on`), and costs one look-up of
// its line and application. The rest (credits, documents owing on several
// lines, unpaid or part-paid or paid in parts) are settled as the ledger
// lines settle them, application by application with running rounding. Only
// documents dated within the bounds that hold for every range count, and
// with a lower bound those dated before it that were settled within them.
function cashTotalsSql(ranges: readonly DateRange[], params: SqlValue[]): string {
  const outer: LineBounds = {};
  if (ranges.every((r) => r.to !== null)) outer.to = `$${params.push(ranges.map((r) => r.to as string).sort().at(-1) as string)}`;
  if (ranges.every((r) => r.from !== null)) outer.from = `$${params.push(ranges.map((r) => r.from as string).sort()[0])}`;
  const branches = ranges.map((r, k) => {
    const accrual = splitTotalsSql(r.from, r.to, params);
    const bounds: LineBounds = { from: r.from === null ? null : `$${params.push(r.from)}`, to: r.to === null ? null : `$${params.push(r.to)}` };
    const within = (date: string) => dateWithin(date, bounds) || '1';
    return `SELECT ${k} AS dataset, account_id, SUM(balance) AS balance FROM (
              ${accrual}
              UNION ALL
              SELECT s.account_id, SUM(m.sign * s.amount) FROM (
                SELECT id, (${within('paid_on')}) - (${within('date')}) AS sign FROM candidates WHERE paid_on IS NOT NULL
                UNION ALL
                SELECT id, -1 FROM docs WHERE ${within('date')}) m
                CROSS JOIN splits s ON s.transaction_id = m.id
               WHERE m.sign <> 0 GROUP BY s.account_id
              UNION ALL
              SELECT account_id, SUM(amount) FROM settled WHERE ${within('date')} GROUP BY account_id)
            GROUP BY account_id`;
  });
  return `WITH ${documentCtes(outer)}
  ${branches.join(' UNION ALL ')}`;
}

// The documents a cash-basis reading corrects (`candidates`, with `paid_on`
// for those paid at once), the rest of them as documents (`docs`: what they
// leave owing, on the account of their first such line), the applications of
// those dated within the bounds (`pa`) and what each settles (`settled`).
// Their `lines` are driven from the documents with applications here, while
// `settlementCtes` keeps its own: that one is the ledger lines' form, which
// the registers and the general ledger read, and stays as written.
function documentCtes(outer: LineBounds): string {
  const within = (date: string) => dateWithin(date, outer) || '1';
  const settledEarlier = outer.from
    ? `UNION
       SELECT i.id, i.date, i.kind FROM transactions x CROSS JOIN payment_applications a ON a.payment_id = x.id CROSS JOIN transactions i ON i.id = a.invoice_id
        WHERE ${within('x.date')} AND i.date < ${outer.from} AND i.kind IN ${DOCUMENT_KINDS}
       UNION
       SELECT c.id, c.date, c.kind FROM transactions x CROSS JOIN payment_applications a ON a.invoice_id = x.id CROSS JOIN transactions c ON c.id = a.payment_id
        WHERE ${within('x.date')} AND c.date < ${outer.from} AND c.kind IN ${CREDIT_KINDS}`
    : '';
  return `found AS (
    SELECT t.id, t.date, t.kind FROM transactions t WHERE t.kind IN ${DOCUMENT_KINDS} AND ${within('t.date')}
    ${settledEarlier}),
  candidates AS MATERIALIZED (
    SELECT f.id, f.date, f.kind,
           CASE WHEN f.kind NOT IN ${CREDIT_KINDS} THEN (
             SELECT CASE WHEN COUNT(*) = 1 AND MIN(a.amount) = ABS(MIN(s.amount)) THEN MAX(MAX(p.date), f.date) END
               FROM splits s CROSS JOIN accounts ac ON ac.id = s.account_id
                    CROSS JOIN payment_applications a ON a.invoice_id = s.transaction_id CROSS JOIN transactions p ON p.id = a.payment_id
              WHERE s.transaction_id = f.id AND ac.subtype IN ('receivable', 'payable') AND s.amount <> 0) END AS paid_on
      FROM found f),
  docs AS MATERIALIZED (
    SELECT c.id, c.date, c.kind, s.account_id AS ar_account, MIN(s.id) AS ar_split, SUM(s.amount) AS ar_amount
      FROM candidates c CROSS JOIN splits s ON s.transaction_id = c.id CROSS JOIN accounts a ON a.id = s.account_id
     WHERE c.paid_on IS NULL AND a.subtype IN ('receivable', 'payable') AND s.amount <> 0
     GROUP BY c.id HAVING SUM(s.amount) <> 0),
  pa AS MATERIALIZED (
    SELECT * FROM (
      SELECT a.payment_id, d.id AS invoice_id, a.amount, MAX(p.date, d.date) AS date, d.ar_account, d.ar_amount
        FROM docs d CROSS JOIN payment_applications a ON a.invoice_id = d.id CROSS JOIN transactions p ON p.id = a.payment_id
      UNION ALL
      SELECT a.invoice_id, d.id, a.amount, MAX(i.date, d.date), d.ar_account, d.ar_amount
        FROM docs d CROSS JOIN payment_applications a ON a.payment_id = d.id CROSS JOIN transactions i ON i.id = a.invoice_id
       WHERE d.kind IN ${CREDIT_KINDS}) x
     WHERE ${within('x.date')}),
  lines AS (
    SELECT s.id, s.transaction_id, s.account_id, s.amount,
           SUM(s.amount) OVER (PARTITION BY s.transaction_id ORDER BY s.id) AS through
      FROM (SELECT DISTINCT invoice_id FROM pa) x CROSS JOIN splits s ON s.transaction_id = x.invoice_id CROSS JOIN accounts a ON a.id = s.account_id
     WHERE a.subtype IS NULL OR a.subtype NOT IN ('receivable', 'payable')),
  settled AS MATERIALIZED (
    SELECT pa.date, pa.ar_account AS account_id, ${settledArAmount('pa.ar_amount')} AS amount FROM pa
    UNION ALL
    SELECT pa.date, l.account_id, ${recognisedAmount('pa.ar_amount')} FROM pa JOIN lines l ON l.transaction_id = pa.invoice_id)`;
}

// Every account's balance in each range, as SQL answering (dataset,
// account_id, balance) with the range's index as its dataset. Each range is
// a branch of its own of the one query: sharing one pass over the lines
// would cost a comparison per line and range.
export function rangeTotalsSql(basis: Basis, ranges: readonly DateRange[], params: SqlValue[]): string {
  if (basis === 'cash') return cashTotalsSql(ranges, params);
  return ranges.map((r, k) => `SELECT ${k} AS dataset, account_id, balance FROM (${splitTotalsSql(r.from, r.to, params)})`).join(' UNION ALL ');
}
