// The default company of a fresh home, reached through the bridge in browser
// mode, for scenario tests of the back-end commands: calls that must succeed,
// calls that must be refused, SQL reads and atomic SQL writes of master data.
import { afterAll, beforeAll, expect } from 'vitest';
import { startApp, type RunningApp } from './harness';

export type Row = Record<string, unknown>;

export interface Books {
  app: RunningApp;
  // The answer of a call that must succeed.
  ok: (name: string, args?: unknown) => Promise<unknown>;
  // The failure text of a call that must be refused.
  refused: (name: string, args: unknown) => Promise<unknown>;
  select: (query: string, values?: unknown[]) => Promise<Row[]>;
  // Inserts rows through save_together, each with a fresh id of its table
  // (the `$1` of its SQL); answers the ids in order.
  insert: (rows: { table: string; sql: string; params?: unknown[] }[]) => Promise<number[]>;
}

// Starts the application for the calling describe block and stops it after its
// last test.
export function booksSession(): Books {
  let db = '';
  const books = {} as Books;
  books.ok = async (name, args = {}) => {
    const answer = await books.app.call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(200);
    return answer.body;
  };
  books.refused = async (name, args) => {
    const answer = await books.app.call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(400);
    return answer.body;
  };
  books.select = async (query, values = []) => (await books.ok('plugin:sql|select', { db, query, values })) as Row[];
  books.insert = async (rows) => {
    const ids: number[] = [];
    for (const row of rows) ids.push((await books.ok('new_row_id', { table: row.table })) as number);
    const writes = rows.map((row, i) => ({ sql: row.sql, params: [ids[i], ...(row.params ?? [])] }));
    await books.ok('save_together', { writes });
    return ids;
  };
  beforeAll(async () => {
    books.app = await startApp();
    db = ((await books.app.call('current_company')).body as { url: string }).url;
  }, 60_000);
  afterAll(async () => {
    await books.app?.stop();
  });
  return books;
}
