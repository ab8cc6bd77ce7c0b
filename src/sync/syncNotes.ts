// What sync left in this company file for the user to look at: notes about
// other people's changes it adjusted or skipped, and this computer's own
// records that couldn't be saved once the others' changes came in.
import { executeSql, selectRows } from '../db';

export interface SyncAdjustment {
  id: number;
  detail: string;
  at: string;
}

export const listSyncAdjustments = () =>
  selectRows<SyncAdjustment>('SELECT id, detail, at FROM sync_adjustments ORDER BY id DESC LIMIT 50');

export const dismissSyncAdjustment = (id: number) => executeSql('DELETE FROM sync_adjustments WHERE id = $1', [id]);

export interface UndoneChange {
  id: number;
  at: string;
  action: string; // "new", "changed" or "deleted"
  transaction_id: number | null;
  entry: string | null; // the transaction as it was saved here, as JSON
  reason: string;
  // The transaction as it stands now, when it still exists.
  current: { kind: string; reference: string | null; date: string } | null;
}

interface UndoneRow extends Omit<UndoneChange, 'current'> {
  kind: string | null;
  reference: string | null;
  date: string | null;
}

export async function listUndoneChanges(): Promise<UndoneChange[]> {
  const rows = await selectRows<UndoneRow>(
    [
      'SELECT u.id, u.at, u.action, u.transaction_id, u.entry, u.reason, t.kind, t.reference, t.date',
      "FROM sync_undone u LEFT JOIN transactions t ON t.id = u.transaction_id AND u.action <> 'new'",
      'ORDER BY u.id',
    ].join('\n'),
  );
  return rows.map(({ kind, reference, date, ...row }) => ({
    ...row,
    current: kind != null && date != null ? { kind, reference, date } : null,
  }));
}

export const listUndoneReasons = async () =>
  (await selectRows<{ reason: string }>('SELECT reason FROM sync_undone ORDER BY id')).map((row) => row.reason);

export const dismissUndoneChange = (id: number) => executeSql('DELETE FROM sync_undone WHERE id = $1', [id]);
