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

// The back end stops a long read that keeps a save waiting (the company file
// commits only once nobody reads it) and answers with this sentence. A save
// takes milliseconds, so the read is simply asked again a moment later; the
// sentence reaches the page only if saves keep coming through every try.
export const MADE_WAY_TEXT =
  'That was stopped so that changes waiting for it could be saved; try it again in a moment.';
const PAUSES_BEFORE_READING_AGAIN_MS = [20, 100, 300, 1000];

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class Database implements SqlHandle {
  constructor(readonly url: string) {}

  async select<T = Row>(query: string, values: SqlValue[] = []): Promise<T[]> {
    for (const wait of PAUSES_BEFORE_READING_AGAIN_MS) {
      try {
        return await invoke<T[]>('plugin:sql|select', { db: this.url, query, values });
      } catch (failure) {
        if (failure !== MADE_WAY_TEXT) throw failure;
        await pause(wait);
      }
    }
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
