// The page's only way into the open company's database. It hands out one
// handle per page load, bound to the pool the back end registered when the
// company was opened, and adds what the plain SQL handle lacks: a sync soon
// after every write, a plain sentence when the books are read-only, fresh
// row ids and atomic batches through the back end.

import { Database, errorText, invoke, type ExecuteResult, type SqlHandle, type SqlValue } from '../shell';
import { syncSoon } from './syncSoon';

export type { ExecuteResult, Row, SqlHandle, SqlValue } from '../shell';

// The open company as the back end describes it.
export interface CompanyInfo {
  url: string;
  path: string;
  name: string;
  read_only: boolean;
  backup_path: string | null;
  in_use_by: InUse | null;
  view_only: boolean;
}

export interface InUse {
  user: string;
  computer: string;
  since: number;
  [key: string]: unknown;
}

// Stands for the id of the transaction saved in the same call when it is
// given as a parameter of a write that rides along with a transaction save.
export const SAVED_ID = Object.freeze({ savedId: true as const });

// Stands for the id of the call's transaction at `place` (0 is the first)
// when several are saved in one call.
export interface SavedOf {
  readonly savedOf: number;
}
export const savedOf = (place: number): SavedOf => Object.freeze({ savedOf: place });

export type WriteParam = SqlValue | typeof SAVED_ID | SavedOf;

export interface Write {
  sql: string;
  params?: WriteParam[];
}

export const DEFAULT_READ_ONLY_MESSAGE = 'These books are open read-only, so nothing can be changed here.';

let readOnlyMessage: string | null = null;
let cachedHandle: Promise<SqlHandle> | null = null;

export function setReadOnlyMessage(message: string | null): void {
  readOnlyMessage = message;
}

export function currentCompany(): Promise<CompanyInfo> {
  return invoke<CompanyInfo>('current_company');
}

// Every caller, concurrent ones included, shares one handle. A failed
// attempt is forgotten so that the next call asks the back end again.
export function getDatabase(): Promise<SqlHandle> {
  if (cachedHandle) return cachedHandle;
  const attempt = makeHandle();
  cachedHandle = attempt;
  attempt.catch(() => {
    if (cachedHandle === attempt) cachedHandle = null;
  });
  return attempt;
}

async function makeHandle(): Promise<SqlHandle> {
  const company = await currentCompany();
  const plain = new Database(company.url);
  return {
    select: (query, values) => plain.select(query, values),
    execute: async (query: string, values?: SqlValue[]): Promise<ExecuteResult> => {
      let result: ExecuteResult;
      try {
        result = await plain.execute(query, values);
      } catch (e) {
        throw readOnlyAware(e);
      }
      syncSoon();
      return result;
    },
  };
}

// The rows of one query on the open company's database.
export async function selectRows<T>(sql: string, params: SqlValue[] = []): Promise<T[]> {
  const db = await getDatabase();
  return db.select<T>(sql, params);
}

// The first row of a query, or null.
export async function selectRow<T>(sql: string, params: SqlValue[] = []): Promise<T | null> {
  return (await selectRows<T>(sql, params))[0] ?? null;
}

// One write on the open company's database.
export async function executeSql(sql: string, params: SqlValue[] = []): Promise<ExecuteResult> {
  const db = await getDatabase();
  return db.execute(sql, params);
}

export async function newRowId(table: string): Promise<number> {
  try {
    return await invoke<number>('new_row_id', { table });
  } catch (e) {
    throw readOnlyAware(e);
  }
}

// A run of `count` consecutive new ids for the table, in one call: the first
// is answered, the rest follow it. For importers adding many rows.
export async function newRowIds(table: string, count: number): Promise<number> {
  try {
    return await invoke<number>('new_row_id', { table, count });
  } catch (e) {
    throw readOnlyAware(e);
  }
}

// Runs the writes as one transaction in the back end; all or none of them
// take effect. The back end wakes the sync loop itself after the commit.
export async function saveTogether(writes: Write[]): Promise<ExecuteResult[]> {
  if (writes.length === 0) return [];
  try {
    return await invoke<ExecuteResult[]>('save_together', {
      writes: writes.map((write) => ({ sql: write.sql, params: write.params ?? [] })),
    });
  } catch (e) {
    throw readOnlyAware(e);
  }
}

// SQLite's own text for a write on read-only books says nothing a user can
// act on; the reason the books are read-only does.
function readOnlyAware(failure: unknown): unknown {
  if (/readonly database/i.test(errorText(failure))) {
    return new Error(readOnlyMessage ?? DEFAULT_READ_ONLY_MESSAGE);
  }
  return failure;
}

// For tests: forget the handle and the message, as a page reload would.
export function resetDatabaseForTests(): void {
  cachedHandle = null;
  readOnlyMessage = null;
}
