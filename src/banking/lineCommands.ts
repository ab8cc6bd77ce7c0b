// The commands that match, merge, exclude and delete bank lines, and the
// reads that tie lines and transactions together.
import { getDatabase } from '../db';
import { invoke } from '../shell';
import { kindLabel } from './ledgerLink';
import type { Candidate, DateWindow } from './types';

// Matches the lines to the transactions; the files chosen on the lines go
// onto the first transaction in the same write.
export function matchBankLines(lineIds: readonly number[], transactionIds: readonly number[], files: readonly string[] = []): Promise<null> {
  if (transactionIds.length === 0) return Promise.reject('Choose at least one transaction.');
  return invoke<null>('match_bank_lines', { lineIds, transactionIds, attachments: lineFiles(files) });
}

export const matchBankLine = (lineId: number, transactionIds: readonly number[], files: readonly string[] = []) =>
  matchBankLines([lineId], transactionIds, files);

// The files chosen on waiting lines, as a save or a match stores them.
export const lineFiles = (paths: readonly string[]) => paths.map((path) => ({ path, emailWith: false }));

export const mergeBankLine = (waitingId: number, handledId: number) => invoke<null>('merge_bank_line', { waitingId, handledId });

export async function excludeBankLines(ids: readonly number[]): Promise<number> {
  if (ids.length === 0) return 0;
  return invoke<number>('exclude_bank_lines', { ids });
}

export async function deleteBankLines(ids: readonly number[]): Promise<number> {
  if (ids.length === 0) return 0;
  return invoke<number>('delete_bank_lines', { ids });
}

// The Banking screen's single-line Exclude, written directly.
export async function excludeBankLine(id: number): Promise<void> {
  const db = await getDatabase();
  await db.execute("UPDATE bank_lines SET status = 'excluded' WHERE id = $1 AND status = 'new'", [id]);
}

const IDS_PER_READ = 400;

// The distinct transactions the lines stand for, directly or through matches.
export async function transactionsOfBankLines(lineIds: readonly number[]): Promise<number[]> {
  const db = await getDatabase();
  const found = new Set<number>();
  for (let start = 0; start < lineIds.length; start += IDS_PER_READ) {
    const chunk = lineIds.slice(start, start + IDS_PER_READ);
    const marks = chunk.map((_, i) => `$${i + 1}`).join(', ');
    const rows = await db.select<{ id: number }>(
      `SELECT transaction_id AS id FROM bank_lines WHERE id IN (${marks}) AND transaction_id IS NOT NULL
       UNION SELECT transaction_id FROM bank_line_matches WHERE bank_line_id IN (${marks})`,
      chunk,
    );
    for (const row of rows) found.add(row.id);
  }
  return [...found];
}

// No bank line of the account stands for the transaction, directly or
// through a match: both read on their transaction indexes. The unary plus
// keeps SQLite (which has no statistics here) from reading the account's
// every line instead.
const NOT_LINKED = `NOT EXISTS (SELECT 1 FROM bank_lines b WHERE b.transaction_id = t.id AND +b.account_id = $1)
   AND NOT EXISTS (SELECT 1 FROM bank_line_matches m CROSS JOIN bank_lines b ON b.id = m.bank_line_id
                    WHERE m.transaction_id = t.id AND +b.account_id = $1)`;
const CANDIDATE_COLUMNS = 's.id AS splitId, t.id AS transactionId, t.date, s.amount, t.kind, t.reference, p.name AS payee';

// Within a date window the transactions of those days lead (on their date
// index) and each finds its splits on the transaction index (the plus keeps
// the account index, which would read the account's whole history for every
// transaction, out of it); without one, the account's splits lead.
export function unmatchedTransactionsSql(windowed: boolean): string {
  const from = windowed
    ? 'transactions t CROSS JOIN splits s ON s.transaction_id = t.id AND +s.account_id = $1'
    : 'splits s JOIN transactions t ON t.id = s.transaction_id';
  return `SELECT ${CANDIDATE_COLUMNS}
  FROM ${from}
  LEFT JOIN payees p ON p.id = t.payee_id
 WHERE ${windowed ? 't.date BETWEEN $2 AND $3' : 's.account_id = $1'}
   AND ${NOT_LINKED}
 ORDER BY t.date, t.id, s.id`;
}

// Every split of the account whose transaction no bank line of the account
// stands for: what a waiting line can still be matched to. With a window,
// only those dated inside it.
export async function unmatchedAccountTransactions(accountId: number, window: DateWindow | null = null): Promise<Candidate[]> {
  const db = await getDatabase();
  const rows = await db.select<Candidate & { reference: string | null; payee: string | null }>(
    unmatchedTransactionsSql(window !== null),
    window ? [accountId, window.from, window.to] : [accountId],
  );
  return rows.map(({ reference, payee, ...row }) => ({
    ...row,
    label: [kindLabel(row.kind), reference, payee].filter((part) => part).join(' · '),
  }));
}
