// The ledger lines, the one source every report reads: one signed amount per
// account and date. On the accrual basis a line is a split on its
// transaction's date. On the cash basis invoices, bills, credit memos and
// vendor credits count only as they are paid or applied, on the payment's
// date (the later of the two dates) and in proportion to what was paid; each
// application's recognised lines are rounded cumulatively, so they add up to
// the applied amount to the cent.
//
// A document is counted once however many receivable or payable lines it
// has: what it leaves owing is the sum of them all, settled on the account
// of its first such line (SQLite takes a bare column from the row MIN()
// picks), and none of them is recognised as income or expense. The
// documents are found from the few receivable and payable accounts, through
// the register index, rather than by reading every split.

export type Basis = 'accrual' | 'cash';

export const BASIS_LABELS: Readonly<Record<Basis, string>> = { accrual: 'Accrual', cash: 'Cash' };

const ACCRUAL_SQL = `(SELECT 's' || s.id AS row_key, s.id AS split_id, s.transaction_id, t.date, s.account_id, s.amount,
        s.memo, s.reconciliation_id, 1.0 AS share
   FROM splits s JOIN transactions t ON t.id = s.transaction_id)`;

// Conditions on a date column for the bounds given (the caller's
// placeholders), joined with AND; empty without bounds.
export function dateWithin(date: string, bounds: LineBounds): string {
  return [bounds.from ? `${date} >= ${bounds.from}` : null, bounds.to ? `${date} <= ${bounds.to}` : null].filter(Boolean).join(' AND ');
}

const whereIf = (condition: string) => (condition ? `WHERE ${condition}` : '');

// The kinds of transaction that leave something owing, and the credits among
// them (a credit applied to a document settles both), as SQL lists.
export const DOCUMENT_KINDS = "('invoice', 'bill', 'credit_memo', 'vendor_credit')";
export const CREDIT_KINDS = "('credit_memo', 'vendor_credit')";

// The documents that leave something owing (`docs`), the applications dated
// within the bounds with the date each counts on (`pa`: a credit applied to
// a document settles both, so it appears from either side) and the lines to
// recognise of each document with such an application (`lines`, with their
// running sum in line order; their memos only when asked, which costs a
// read of each split's row). The first two are read several times, so
// they are kept rather than computed again.
export function settlementCtes(bounds: LineBounds, memos = false): string {
  return `docs AS MATERIALIZED (
    SELECT s.transaction_id AS id, s.account_id AS ar_account, MIN(s.id) AS ar_split, SUM(s.amount) AS ar_amount
      FROM accounts a CROSS JOIN splits s ON s.account_id = a.id JOIN transactions t ON t.id = s.transaction_id
     WHERE t.kind IN ${DOCUMENT_KINDS}
       AND a.subtype IN ('receivable', 'payable') AND s.amount <> 0
     GROUP BY s.transaction_id HAVING SUM(s.amount) <> 0),
  pa AS MATERIALIZED (
    SELECT * FROM (
      SELECT a.payment_id, a.invoice_id, a.amount, MAX(p.date, i.date) AS date
        FROM payment_applications a JOIN transactions p ON p.id = a.payment_id JOIN transactions i ON i.id = a.invoice_id
      UNION ALL
      SELECT a.invoice_id, a.payment_id, a.amount, MAX(p.date, i.date)
        FROM payment_applications a JOIN transactions p ON p.id = a.payment_id JOIN transactions i ON i.id = a.invoice_id
       WHERE p.kind IN ${CREDIT_KINDS}) pa
    ${whereIf(dateWithin('pa.date', bounds))}),
  lines AS (
    SELECT s.id, s.transaction_id, s.account_id, s.amount, ${memos ? 's.memo' : 'NULL AS memo'},
           SUM(s.amount) OVER (PARTITION BY s.transaction_id ORDER BY s.id) AS through
      FROM splits s JOIN docs d ON d.id = s.transaction_id JOIN accounts a ON a.id = s.account_id
     WHERE (a.subtype IS NULL OR a.subtype NOT IN ('receivable', 'payable'))
       AND s.transaction_id IN (SELECT invoice_id FROM pa))`;
}

// The back end keeps the cash statements' totals document by document in
// its cash_basis_pending view, settled exactly as here: a change to how a
// document is settled goes there too, with a new version mark.
//
// What an application `pa` settles of a document whose owing amount is
// `owed` (d.ar_amount): on the document's receivable or payable account, and
// on each line `l` its share.
const settledArAmount = (owed = 'd.ar_amount') => `CASE WHEN ${owed} > 0 THEN pa.amount ELSE -pa.amount END`;
const recognisedAmount = (owed = 'd.ar_amount') => `CAST(ROUND(l.through * 1.0 * pa.amount / ABS(${owed}))
              - ROUND((l.through - l.amount) * 1.0 * pa.amount / ABS(${owed})) AS INTEGER)`;

function cashSql(bounds: LineBounds): string {
  const splitsWithin = dateWithin('t.date', bounds);
  return `(WITH ${settlementCtes(bounds, true)}
  SELECT 's' || s.id AS row_key, s.id AS split_id, s.transaction_id, t.date, s.account_id, s.amount,
         s.memo, s.reconciliation_id, 1.0 AS share
    FROM splits s JOIN transactions t ON t.id = s.transaction_id
   WHERE s.transaction_id NOT IN (SELECT id FROM docs) ${splitsWithin ? `AND ${splitsWithin}` : ''}
  UNION ALL
  SELECT 'r' || pa.payment_id || '-' || pa.invoice_id, NULL, pa.payment_id, pa.date, d.ar_account,
         ${settledArAmount()}, NULL, NULL, NULL
    FROM pa JOIN docs d ON d.id = pa.invoice_id
  UNION ALL
  SELECT 'a' || pa.payment_id || '-' || l.id, l.id, l.transaction_id, pa.date, l.account_id,
         ${recognisedAmount()},
         l.memo, NULL, pa.amount * 1.0 / ABS(d.ar_amount)
    FROM pa JOIN docs d ON d.id = pa.invoice_id JOIN lines l ON l.transaction_id = d.id)`;
}

// Optional bounds on the lines' dates, as SQL (the caller's placeholders):
// the cash form then computes only the applications dated within them. The
// caller still filters the lines by date itself.
export interface LineBounds {
  from?: string | null;
  to?: string | null;
}

// The source as text in parentheses, to follow FROM or JOIN with the
// caller's alias. Without bounds it takes no parameters.
export function ledgerLinesSql(basis: string, bounds: LineBounds = {}): string {
  return basis === 'accrual' ? ACCRUAL_SQL : cashSql(bounds);
}
