// What banking takes from the ledger: the transaction records a line is
// recorded as (a transaction saved from a bank line names it in bankLineId,
// so the save marks the line added in the same write), the words for
// transaction kinds, and the open invoices and bills of a payee a line can
// pay.
import { getDatabase } from '../db';
import type { OpenDocument } from './types';

export type { ApplicationInput, SplitInput, TransactionInput } from '../ledger';

// The words for transaction kinds are the ledger's own.
export { kindLabel } from '../ledger';

export type DocumentSide = 'invoices' | 'bills';

// Open invoices or bills (of one payee, or of all), by due date or date,
// then date, then id: each with what is still owed and its receivable or
// payable account.
export async function openDocuments(side: DocumentSide, payeeId: number | null = null): Promise<OpenDocument[]> {
  const kind = side === 'invoices' ? 'invoice' : 'bill';
  const control = side === 'invoices' ? 'receivable' : 'payable';
  const db = await getDatabase();
  return db.select<OpenDocument>(
    `SELECT d.id, d.payee_id, p.name AS payee, d.reference AS number, d.date, d.open, d.control_id
       FROM (SELECT t.id, t.payee_id, t.reference, t.date, t.due_date,
                    (SELECT ABS(SUM(s.amount)) FROM splits s JOIN accounts a ON a.id = s.account_id
                      WHERE s.transaction_id = t.id AND a.subtype = $2)
                    - COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa WHERE pa.invoice_id = t.id), 0) AS open,
                    (SELECT s.account_id FROM splits s JOIN accounts a ON a.id = s.account_id
                      WHERE s.transaction_id = t.id AND a.subtype = $2 ORDER BY s.id LIMIT 1) AS control_id
               FROM transactions t
              WHERE t.kind = $1 AND t.voided_at IS NULL AND ($3 IS NULL OR t.payee_id = $3)) d
       LEFT JOIN payees p ON p.id = d.payee_id
      WHERE d.open > 0
      ORDER BY COALESCE(d.due_date, d.date), d.date, d.id`,
    [kind, control, payeeId],
  );
}
