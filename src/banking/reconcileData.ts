// Reconciliation as the reconcile screen reads and writes it: the account's
// uncleared lines and past reconciliations, the draft kept while the user
// works, and the commands that finish and undo a reconciliation.
import { getDatabase } from '../db';
import { invoke } from '../shell';

export interface Reconciliation {
  id: number;
  account_id: number;
  statement_date: string;
  statement_balance: number;
  finished_at: string;
  statement_file_name: string | null;
  statement_stored_name: string | null;
}

export interface UnclearedLine {
  splitId: number;
  transactionId: number;
  date: string;
  amount: number;
  reference: string | null;
  kind: string;
  payee: string | null;
  memo: string | null;
  bankDate: string | null;
}

export const UNCLEARED_LINES_SQL = `SELECT s.id AS splitId, t.id AS transactionId, t.date, s.amount, t.reference, t.kind,
       p.name AS payee, COALESCE(s.memo, t.memo) AS memo
  FROM splits s JOIN transactions t ON t.id = s.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
 WHERE s.account_id = $1 AND s.reconciliation_id IS NULL
 ORDER BY t.date, t.id`;

const LATEST_SQL = 'SELECT * FROM reconciliations WHERE account_id = $1 ORDER BY statement_date DESC, id DESC';

// The newest reconciliation and the uncleared lines, each with the day the
// bank showed it (from the ledger's bank dates of the account).
export async function loadReconcileData(
  accountId: number,
  bankDates: ReadonlyMap<number, string>,
): Promise<{ last: Reconciliation | null; lines: UnclearedLine[] }> {
  const db = await getDatabase();
  const [last] = await db.select<Reconciliation>(`${LATEST_SQL} LIMIT 1`, [accountId]);
  const lines = await db.select<Omit<UnclearedLine, 'bankDate'>>(UNCLEARED_LINES_SQL, [accountId]);
  return { last: last ?? null, lines: lines.map((line) => ({ ...line, bankDate: bankDates.get(line.splitId) ?? null })) };
}

export async function loadReconciliations(accountId: number): Promise<(Reconciliation & { lines: number })[]> {
  const db = await getDatabase();
  return db.select(
    `SELECT r.*, (SELECT COUNT(*) FROM splits WHERE reconciliation_id = r.id) AS lines FROM reconciliations r
      WHERE r.account_id = $1 ORDER BY r.statement_date DESC, r.id DESC`,
    [accountId],
  );
}

export async function loadReconcileDraft<Draft = unknown>(accountId: number): Promise<Draft | null> {
  const db = await getDatabase();
  const [row] = await db.select<{ data: string }>('SELECT data FROM reconcile_drafts WHERE account_id = $1', [accountId]);
  if (!row) return null;
  try {
    return JSON.parse(row.data) as Draft;
  } catch {
    return null;
  }
}

export async function saveReconcileDraft(accountId: number, draft: unknown | null): Promise<void> {
  const db = await getDatabase();
  if (draft === null) await db.execute('DELETE FROM reconcile_drafts WHERE account_id = $1', [accountId]);
  else
    await db.execute(
      'INSERT INTO reconcile_drafts (account_id, data) VALUES ($1, $2) ON CONFLICT (account_id) DO UPDATE SET data = excluded.data',
      [accountId, JSON.stringify(draft)],
    );
}

export const finishReconciliation = (accountId: number, statementDate: string, statementBalance: number, splitIds: readonly number[]) =>
  invoke<number>('finish_reconciliation', { accountId, statementDate, statementBalance, splitIds });

export const undoReconciliation = (accountId: number) => invoke<null>('undo_reconciliation', { accountId });

export const attachStatement = (reconciliationId: number, path: string) => invoke<null>('attach_statement', { reconciliationId, path });

export const openStatement = (reconciliationId: number) => invoke<null>('open_statement', { reconciliationId });
