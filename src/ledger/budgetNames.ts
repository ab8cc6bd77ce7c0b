import { getDatabase } from '../db';

// The names of the budgets kept for these projects or tracking options, by
// name: what stops a project or option from being deleted.
export async function budgetNamesUsing(column: 'project_id' | 'option_id', ids: readonly number[]): Promise<string[]> {
  if (ids.length === 0) return [];
  const db = await getDatabase();
  const rows = await db.select<{ name: string }>(
    `SELECT name FROM budgets WHERE ${column === 'project_id' ? 'project_id' : 'option_id'} IN (SELECT value FROM json_each($1))
      ORDER BY name COLLATE NOCASE`,
    [JSON.stringify(ids)],
  );
  return rows.map((row) => row.name);
}
