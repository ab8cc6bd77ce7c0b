// What a save changed, as rows: the watched rows are read before and after
// it, and the difference becomes the statements that make the same change
// bare (inserts, updates of the changed columns, deletes) and those that put
// the rows back as they were. A write's baseline then writes exactly the rows
// the application wrote, on the same file.
import type { Statement } from './timing';

// Rows of one table, picked by a WHERE clause, keyed by a column (id unless
// named). A watch lists tables parents first.
export interface Watched {
  table: string;
  where: string;
  params?: unknown[];
  key?: string;
}

type Row = Record<string, unknown>;
export type Snapshot = Map<string, Row>[];
type Select = (sql: string, values: unknown[]) => Promise<Row[]>;

export async function snapshot(select: Select, watched: Watched[]): Promise<Snapshot> {
  const tables: Snapshot = [];
  for (const w of watched) {
    const rows = await select(`SELECT * FROM ${w.table} WHERE ${w.where}`, w.params ?? []);
    tables.push(new Map(rows.map((row) => [String(row[w.key ?? 'id']), row])));
  }
  return tables;
}

const insert = (table: string, row: Row): Statement => {
  const columns = Object.keys(row);
  return { sql: `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map((_, i) => `$${i + 1}`).join(', ')})`, params: Object.values(row) };
};
const remove = (table: string, key: string, row: Row): Statement => ({ sql: `DELETE FROM ${table} WHERE ${key} = $1`, params: [row[key]] });
function update(table: string, key: string, from: Row, to: Row): Statement | null {
  const changed = Object.keys(to).filter((column) => JSON.stringify(from[column]) !== JSON.stringify(to[column]));
  if (changed.length === 0) return null;
  return {
    sql: `UPDATE ${table} SET ${changed.map((column, i) => `${column} = $${i + 1}`).join(', ')} WHERE ${key} = $${changed.length + 1}`,
    params: [...changed.map((column) => to[column]), to[key]],
  };
}

// Statements that turn `from` into `to`: deletes children first, inserts
// parents first, then the updates.
function turning(watched: Watched[], from: Snapshot, to: Snapshot): Statement[] {
  const deletes: Statement[] = [];
  const inserts: Statement[] = [];
  const updates: Statement[] = [];
  watched.forEach((w, t) => {
    const key = w.key ?? 'id';
    for (const [id, row] of from[t]) if (!to[t].has(id)) deletes.unshift(remove(w.table, key, row));
    for (const [id, row] of to[t]) {
      const old = from[t].get(id);
      if (!old) inserts.push(insert(w.table, row));
      else {
        const changed = update(w.table, key, old, row);
        if (changed) updates.push(changed);
      }
    }
  });
  return [...deletes, ...inserts, ...updates];
}

export function changes(watched: Watched[], before: Snapshot, after: Snapshot): { undo: Statement[]; write: Statement[] } {
  return { undo: turning(watched, after, before), write: turning(watched, before, after) };
}

// Where two snapshots differ, as one line per table (empty when equal).
export function differences(watched: Watched[], a: Snapshot, b: Snapshot): string[] {
  return watched.flatMap((w, t) => {
    const differing = [...new Set([...a[t].keys(), ...b[t].keys()])].filter((id) => JSON.stringify(a[t].get(id)) !== JSON.stringify(b[t].get(id)));
    return differing.length === 0 ? [] : [`${w.table}: ${differing.length} rows differ (first ${differing[0]})`];
  });
}
