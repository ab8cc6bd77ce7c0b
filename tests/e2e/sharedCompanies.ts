// What the tests of a company shared between several computers share: a
// round of passes until every computer is up to date at one head, and a mail
// program that keeps what the account server hands it (an e-mailed
// invitation code goes there only: the server keeps no copy).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface SyncStatus {
  shared: boolean;
  state: string;
  waiting: number;
  role: string | null;
  message: string | null;
}

interface SyncingComputer {
  ok: <T = unknown>(name: string, args?: unknown) => Promise<T>;
  select: (query: string, values?: unknown[]) => Promise<Record<string, unknown>[]>;
}

// Passes on each computer in turn until a round leaves them all up to date
// at one head (a round's first pass can't see what the later ones send).
export async function syncAll(computers: SyncingComputer[]): Promise<void> {
  let statuses: SyncStatus[] = [];
  for (let round = 0; round < 6; round++) {
    statuses = [];
    for (const computer of computers) statuses.push(await computer.ok<SyncStatus>('sync_now'));
    const heads = new Set<number>();
    for (const computer of computers) heads.add(Number((await computer.select('SELECT last_seq FROM sync_state'))[0].last_seq));
    if (heads.size === 1 && statuses.every((status) => status.state === 'up_to_date' && status.waiting === 0)) return;
  }
  throw new Error(`the computers never caught up: ${JSON.stringify(statuses)}`);
}

export interface MailDrop {
  sendmail: string; // the program to give the server (--sendmail)
  delivered: () => string; // every message handed to it so far
  remove: () => void;
}

export function mailDrop(): MailDrop {
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-mail-'));
  const sendmail = join(folder, 'sendmail');
  writeFileSync(sendmail, `#!/bin/sh\ncat >> '${join(folder, 'delivered.txt')}'\n`, { mode: 0o755 });
  const delivered = () => {
    try {
      return readFileSync(join(folder, 'delivered.txt'), 'utf8');
    } catch {
      return '';
    }
  };
  return { sendmail, delivered, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

interface Bridge {
  ok: <T = unknown>(name: string, args?: unknown) => Promise<T>;
}

// SQL on a computer's open company, as the page runs it: reads, and rows
// saved through the write path, each with a new id of its table ($1).
export function companySql(computer: Bridge) {
  const select = async (query: string, values: unknown[] = []) => {
    const { url } = await computer.ok<{ url: string }>('current_company');
    return computer.ok<Record<string, unknown>[]>('plugin:sql|select', { db: url, query, values });
  };
  const insert = async (rows: { table: string; sql: string; params?: unknown[] }[]) => {
    const ids: number[] = [];
    for (const row of rows) ids.push(await computer.ok<number>('new_row_id', { table: row.table }));
    await computer.ok('save_together', { writes: rows.map((row, i) => ({ sql: row.sql, params: [ids[i], ...(row.params ?? [])] })) });
    return ids;
  };
  return { select, insert };
}
