// The bank line store as the page reads it, and the import and its undo.
import { formatDate } from '../format';
import { getDatabase } from '../db';
import { invoke } from '../shell';
import { checkNumberFrom } from './descriptions';
import { kindLabel } from './ledgerLink';
import type { BankLine, DatedAmount, DateWindow, ImportedLine, LineStatus } from './types';

export interface ImportCounts {
  added: number;
  skipped: number;
}

// Stores the lines of one file or download, and the balance the bank states
// with them in the same write. A line's check number is its own, else the
// one its description names.
export function importBankLines(
  accountId: number,
  lines: readonly ImportedLine[],
  fileName = 'Imported file',
  balance: (DatedAmount & { source: 'file' | 'download' }) | null = null,
): Promise<ImportCounts> {
  return invoke<ImportCounts>('import_bank_lines', {
    accountId,
    fileName,
    lines: lines.map((line) => ({ ...line, checkNumber: line.checkNumber ?? checkNumberFrom(line.description) })),
    balance,
  });
}

export const undoBankImport = (importId: number) =>
  invoke<{ removed: number; kept: number }>('undo_bank_import', { importId });

// Lines that came from a download rather than a file: undoing their import
// would lose them for good, as the download won't bring them again.
export const DOWNLOADED_LINE_SQL = "(external_id LIKE 'plaid:%' OR external_id LIKE 'stripe:%')";

export interface UndoableImport {
  id: number;
  file_name: string;
  imported_at: string;
  line_count: number;
  waiting: number;
  worked: number;
  downloaded: number;
}

export const LAST_IMPORT_SQL = `SELECT b.id, b.file_name, b.imported_at, b.line_count,
       COUNT(CASE WHEN l.status = 'new' THEN 1 END) AS waiting,
       COUNT(CASE WHEN l.status <> 'new' THEN 1 END) AS worked,
       COUNT(CASE WHEN ${DOWNLOADED_LINE_SQL.replace(/external_id/g, 'l.external_id')} THEN 1 END) AS downloaded
  FROM (SELECT * FROM bank_imports WHERE account_id = $1 ORDER BY imported_at DESC, id DESC LIMIT 1) b
  LEFT JOIN bank_lines l ON l.import_id = b.id
 GROUP BY b.id`;

// The account's newest import, when it can still be undone: some of its
// lines wait, none was handled, and none was downloaded.
export async function lastUndoableImport(accountId: number): Promise<UndoableImport | null> {
  const db = await getDatabase();
  const [last] = await db.select<UndoableImport>(LAST_IMPORT_SQL, [accountId]);
  return last && last.waiting > 0 && last.worked === 0 && last.downloaded === 0 ? last : null;
}

export interface LoadedBankLine extends BankLine {
  transaction_kind: string | null;
  transaction_payee: string | null;
  transaction_date: string | null;
  match_count: number;
  // What the line became in the books, in words; empty when nothing.
  linked: string;
}

// With a window, only the lines dated inside it, read on the review index
// (account, status, date).
export const bankLinesSql = (windowed: boolean) => `SELECT b.*, t.kind AS transaction_kind, p.name AS transaction_payee, t.date AS transaction_date,
       (SELECT COUNT(*) FROM bank_line_matches m WHERE m.bank_line_id = b.id) AS match_count
  FROM bank_lines b
  LEFT JOIN transactions t ON t.id = b.transaction_id
  LEFT JOIN payees p ON p.id = t.payee_id
 WHERE b.account_id = $1 AND b.status IN (SELECT value FROM json_each($2))${windowed ? ' AND b.date BETWEEN $3 AND $4' : ''}
 ORDER BY b.date DESC, b.id DESC`;

// "3 transactions" for a line matched to several; else the kind, the payee
// and, when it differs from the line's, the transaction's date.
export function linkedText(line: Omit<LoadedBankLine, 'linked'>): string {
  if (line.match_count > 1) return `${line.match_count} transactions`;
  if (line.transaction_id === null || line.transaction_kind === null) return '';
  const parts = [kindLabel(line.transaction_kind)];
  if (line.transaction_payee) parts.push(line.transaction_payee);
  if (line.transaction_date && line.transaction_date !== line.date) parts.push(`dated ${formatDate(line.transaction_date)}`);
  return parts.join(' · ');
}

export async function loadBankLines(
  accountId: number,
  statuses: readonly LineStatus[],
  window: DateWindow | null = null,
): Promise<LoadedBankLine[]> {
  const db = await getDatabase();
  const params: (number | string)[] = [accountId, JSON.stringify(statuses)];
  if (window) params.push(window.from, window.to);
  const rows = await db.select<Omit<LoadedBankLine, 'linked'>>(bankLinesSql(window !== null), params);
  return rows.map((row) => ({ ...row, linked: linkedText(row) }));
}

export async function newLineCountsByAccount(): Promise<Map<number, number>> {
  const db = await getDatabase();
  const rows = await db.select<{ account_id: number; n: number }>(
    "SELECT account_id, COUNT(*) AS n FROM bank_lines WHERE status = 'new' GROUP BY account_id",
  );
  return new Map(rows.map((row) => [row.account_id, row.n]));
}

export async function countNewBankLines(): Promise<number> {
  const db = await getDatabase();
  const [row] = await db.select<{ n: number }>("SELECT COUNT(*) AS n FROM bank_lines WHERE status = 'new'");
  return row?.n ?? 0;
}

export async function firstBankLineDate(accountId: number): Promise<string | null> {
  const db = await getDatabase();
  const [row] = await db.select<{ first: string | null }>('SELECT MIN(date) AS first FROM bank_lines WHERE account_id = $1', [accountId]);
  return row?.first ?? null;
}

// The latest line that came from a file, where a bank download should pick up.
export async function lastFileLineDate(accountId: number): Promise<string | null> {
  const db = await getDatabase();
  const [row] = await db.select<{ last: string | null }>(
    `SELECT MAX(date) AS last FROM bank_lines WHERE account_id = $1 AND NOT ${DOWNLOADED_LINE_SQL}`,
    [accountId],
  );
  return row?.last ?? null;
}
