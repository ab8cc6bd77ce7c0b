// The few shared transaction queries purchases read, in their least form
// until the ledger's own front-end module offers them; each keeps that
// module's contract, so the switch is a change of imports.

// The total of transaction t: for documents, the absolute sum of their
// receivable or payable lines; for everything else the sum of the positive
// lines.
export const TRANSACTION_TOTAL_SQL = `(CASE WHEN t.kind IN ('invoice', 'bill', 'credit_memo', 'vendor_credit')
  THEN ABS(COALESCE((SELECT SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id
    WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable')), 0))
  ELSE COALESCE((SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0), 0) END)`;

// What has been applied to or by transaction t.
export const TRANSACTION_PAID_SQL = `(COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa WHERE pa.invoice_id = t.id), 0)
  + COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa WHERE pa.payment_id = t.id), 0))`;

// One row per transaction of the kinds: id, kind, payee_id, number, date,
// due_date, memo, total, paid.
export function documentsQuery(...kinds: string[]): string {
  const list = kinds.map((k) => `'${k.replace(/'/g, "''")}'`).join(', ');
  return `SELECT t.id, t.kind, t.payee_id, t.reference AS number, t.date, t.due_date, t.memo,
  ${TRANSACTION_TOTAL_SQL} AS total, ${TRANSACTION_PAID_SQL} AS paid
FROM transactions t WHERE t.kind IN (${list})`;
}

export const BILLS_SQL = documentsQuery('bill');
