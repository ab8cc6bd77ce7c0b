// The few ledger and sales functions banking calls, in their least form
// until the ledger's own front-end module offers them: saving a
// transaction, finding or adding a payee by name, the words for transaction
// kinds and the open invoices and bills of a payee. Each keeps the ledger's
// contract, so the switch is a change of imports.
import { getDatabase, newRowId, type Write } from '../db';
import { invoke } from '../shell';
import type { TransactionInput as DocumentInput } from '../ledger';
import type { OpenDocument } from './types';

export type { ApplicationInput, SplitInput } from '../ledger';

// A transaction saved from a bank line names the line, which the save marks
// as added in the same write.
export type TransactionInput = DocumentInput & { bankLineId?: number | null };

// The words for transaction kinds are the ledger's own.
export { kindLabel } from '../ledger';

// Saves a transaction with any writes that ride along with it; answers its id.
export function saveTransaction(txn: TransactionInput, id: number | null = null, also: readonly Write[] = []): Promise<number> {
  return invoke<number>('save_transaction', {
    id,
    txn,
    also: also.map((write) => ({ sql: write.sql, params: write.params ?? [] })),
  });
}

// The payee with that name (any case), or a new one made with it.
export async function addPayee(name: string): Promise<number> {
  const clean = name.trim().replace(/\s+/g, ' ');
  const db = await getDatabase();
  const found = await db.select<{ id: number }>('SELECT id FROM payees WHERE name = $1 COLLATE NOCASE', [clean]);
  if (found.length > 0) return found[0].id;
  const id = await newRowId('payees');
  await db.execute('INSERT INTO payees (id, name) VALUES ($1, $2)', [id, clean]);
  return id;
}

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
