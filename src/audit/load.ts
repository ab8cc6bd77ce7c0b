// Reading the audit log and the names it refers to. Nothing here writes.
import { getDatabase } from '../db';
import type { AuditRow } from './groupChanges';
import { transactionTitle, type AuditNames, type Values } from './values';
import { TRANSACTION_KIND_LABELS } from '../ledger';

export const AUDIT_ROW_LIMIT = 5000;

interface StoredRow extends Omit<AuditRow, 'old_values' | 'new_values'> {
  old_values: string | null;
  new_values: string | null;
}

function parseValues(text: string | null): Values | null {
  if (!text) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' ? (parsed as Values) : null;
  } catch {
    return null;
  }
}

function parseRow(row: StoredRow): AuditRow {
  return { ...row, old_values: parseValues(row.old_values), new_values: parseValues(row.new_values) };
}

export type AuditQuery = { fromIso?: string | null; limit?: number } | { txnId: number };

export async function loadAuditRows(query: AuditQuery): Promise<AuditRow[]> {
  const db = await getDatabase();
  if ('txnId' in query) {
    // A payment application is recorded with the invoice in row_id and the
    // payment in txn_id, so the payments applied to a document join its history.
    const rows = await db.select<StoredRow>(
      `SELECT * FROM audit_log
        WHERE txn_id = $1
           OR txn_id IN (SELECT txn_id FROM audit_log WHERE table_name = 'payment_applications' AND row_id = $1 AND txn_id IS NOT NULL)
        ORDER BY id`,
      [query.txnId],
    );
    return rows.map(parseRow);
  }
  const from = query.fromIso ?? null;
  const rows = await db.select<StoredRow>('SELECT * FROM audit_log WHERE $1 IS NULL OR at >= $2 ORDER BY id DESC LIMIT $3', [
    from,
    from,
    query.limit ?? AUDIT_ROW_LIMIT,
  ]);
  return rows.reverse().map(parseRow);
}

export async function loadAuditNames(): Promise<AuditNames> {
  const db = await getDatabase();
  const [accounts, payees, rates, transactions] = await Promise.all([
    db.select<{ id: number; name: string }>('SELECT id, name FROM accounts'),
    db.select<{ id: number; name: string }>('SELECT id, name FROM payees'),
    db.select<{ id: number; name: string }>('SELECT id, name FROM tax_rates'),
    db.select<{ id: number; kind: string; reference: string | null; date: string | null }>('SELECT id, kind, reference, date FROM transactions'),
  ]);
  const byId = (list: { id: number; name: string }[]) => new Map(list.map((row) => [row.id, row.name]));
  return {
    accounts: byId(accounts),
    payees: byId(payees),
    taxRates: byId(rates),
    transactions: new Map(
      transactions.map((t) => [t.id, TRANSACTION_KIND_LABELS[t.kind] ? transactionTitle(t.kind, t.reference, t.date) : t.kind]),
    ),
  };
}
