// A handle on the open company's database through the window's SQL plugin.
// The back end registers the database under its url ("sqlite:" and the file
// path) when it opens a company; the page only reads and writes through that
// registration and never loads or closes a database itself.

import { invoke } from './invoke';

// Parameters are positional ($1, $2, ...).
export type SqlValue = number | string | boolean | null;

export type Row = Record<string, unknown>;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface SqlHandle {
  select<T = Row>(query: string, values?: SqlValue[]): Promise<T[]>;
  execute(query: string, values?: SqlValue[]): Promise<ExecuteResult>;
}

export class Database implements SqlHandle {
  constructor(readonly url: string) {}

  select<T = Row>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return invoke<T[]>('plugin:sql|select', { db: this.url, query, values });
  }

  async execute(query: string, values: SqlValue[] = []): Promise<ExecuteResult> {
    const answer = await invoke<unknown>('plugin:sql|execute', { db: this.url, query, values });
    return executeResult(answer);
  }
}

// The plugin answers a write with the pair [rows affected, last insert id].
function executeResult(answer: unknown): ExecuteResult {
  if (
    Array.isArray(answer) &&
    answer.length === 2 &&
    typeof answer[0] === 'number' &&
    typeof answer[1] === 'number'
  ) {
    return { rowsAffected: answer[0], lastInsertId: answer[1] };
  }
  throw "Couldn't read the back end's answer to plugin:sql|execute.";
}
