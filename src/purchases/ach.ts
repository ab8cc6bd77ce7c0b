// Bill payments sent by ACH: the marks that say a payment waits for a file,
// the files made (kept with their text so they can be saved again) and each
// account's ACH origination settings. Files are recorded by the back end so
// that a file claims its payments once, whichever computer made it.
import { getDatabase, SAVED_ID, type Write } from '../db';
import { decryptFields, decryptValues, encryptSensitive, isEncryptedValue } from '../secure';
import { invoke } from '../shell';
import { COMPUTER_WORD } from '../ui';
import type { AchOrigin } from './achFile';

// An account's ACH origination settings are the file's origin.
export type AchSettings = AchOrigin;

export interface AchWaitingRow {
  payment_id: number;
  date: string;
  reference: string | null;
  payee_id: number | null;
  account_id: number | null;
  amount: number;
  bills: string | null;
  vendor: string | null;
  check_name: string | null;
  is_employee: number | null;
  bank_routing: string | null;
  bank_account: string | null;
  bank_type: 'checking' | 'savings' | null;
}

export interface AchBatchRow {
  id: number;
  account_id: number;
  account_name: string;
  effective_date: string;
  entry_count: number;
  total: number;
  file_name: string;
  created_at: string;
  marked: number;
}

export interface AchBatchInput {
  accountId: number;
  effectiveDate: string;
  total: number;
  paymentIds: number[];
  fileName: string;
  contents: string;
}

export const IN_A_FILE_TEXT = 'This payment is already in an ACH file. Undo that file first (Bills → Create ACH file).';
export const FILE_GONE_TEXT = 'That file no longer exists.';
export const FILE_LOCKED_TEXT = `This file is locked on this ${COMPUTER_WORD}. Unlock sensitive information first.`;

// A voided payment sends no money, so it never waits for a file.
export const ACH_WAITING_SQL = `SELECT a.payment_id, t.date, t.reference, t.payee_id,
  (SELECT s.account_id FROM splits s WHERE s.transaction_id = t.id AND s.amount < 0 ORDER BY s.id LIMIT 1) AS account_id,
  (SELECT COALESCE(SUM(s.amount), 0) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0) AS amount,
  (SELECT group_concat(COALESCE(NULLIF(b.reference, ''), '#' || b.id), ', ')
     FROM payment_applications pa JOIN transactions b ON b.id = pa.invoice_id WHERE pa.payment_id = t.id) AS bills,
  p.name AS vendor, p.check_name, p.is_employee, p.bank_routing, p.bank_account, p.bank_type
FROM ach_payments a
JOIN transactions t ON t.id = a.payment_id
LEFT JOIN payees p ON p.id = t.payee_id
WHERE a.batch_id IS NULL AND t.voided_at IS NULL
ORDER BY t.date, t.id`;

export const ACH_BATCHES_SQL = `SELECT b.id, b.account_id, a.name AS account_name, b.effective_date, b.entry_count, b.total,
  b.file_name, b.created_at, (SELECT COUNT(*) FROM ach_payments m WHERE m.batch_id = b.id) AS marked
FROM ach_batches b
LEFT JOIN accounts a ON a.id = b.account_id
ORDER BY b.created_at DESC, b.id DESC`;

export const ACH_FILES_BETWEEN_SQL = 'SELECT COUNT(*) AS made FROM ach_batches WHERE created_at >= $1 AND created_at < $2';

interface SettingsRow {
  bank_name: string;
  bank_routing: string;
  company_id: string;
  immediate_origin: string;
  company_name: string;
  balanced: number;
  offset_account: string | null;
  offset_type: 'checking' | 'savings';
}

export async function loadAchSettings(accountId: number): Promise<AchSettings | null> {
  const db = await getDatabase();
  const rows = await db.select<SettingsRow>('SELECT * FROM ach_settings WHERE account_id = $1', [accountId]);
  if (rows.length === 0) return null;
  const [row] = await decryptFields(rows, ['offset_account']);
  return {
    bankName: row.bank_name,
    bankRouting: row.bank_routing,
    companyId: row.company_id,
    immediateOrigin: row.immediate_origin,
    companyName: row.company_name,
    balanced: row.balanced === 1,
    offsetAccount: row.offset_account ?? '',
    offsetType: row.offset_type,
  };
}

export async function saveAchSettings(accountId: number, settings: AchSettings): Promise<void> {
  const typed = settings.offsetAccount.replace(/[\s-]/g, '');
  const [offset] = await encryptSensitive([typed === '' ? null : typed]);
  const db = await getDatabase();
  await db.execute(
    `INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin, company_name, balanced, offset_account, offset_type)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)
     ON CONFLICT (account_id) DO UPDATE SET bank_name = excluded.bank_name, bank_routing = excluded.bank_routing,
       company_id = excluded.company_id, immediate_origin = excluded.immediate_origin, company_name = excluded.company_name,
       balanced = excluded.balanced, offset_account = excluded.offset_account, offset_type = excluded.offset_type`,
    [
      accountId,
      settings.bankName.trim(),
      settings.bankRouting.replace(/\D/g, ''),
      settings.companyId.trim(),
      settings.immediateOrigin.trim(),
      settings.companyName.trim(),
      settings.balanced ? 1 : 0,
      offset,
      settings.offsetType,
    ],
  );
}

export async function achMark(paymentId: number): Promise<{ batch_id: number | null; created_at: string | null } | null> {
  const db = await getDatabase();
  const rows = await db.select<{ batch_id: number | null; created_at: string | null }>(
    'SELECT m.batch_id, b.created_at FROM ach_payments m LEFT JOIN ach_batches b ON b.id = m.batch_id WHERE m.payment_id = $1',
    [paymentId],
  );
  return rows[0] ?? null;
}

// A write of a bill payment's save that marks the payment for the next ACH file.
export const MARK_FOR_ACH: Write = Object.freeze({
  sql: 'INSERT INTO ach_payments (payment_id) VALUES ($1) ON CONFLICT (payment_id) DO NOTHING',
  params: [SAVED_ID],
});

// The write that goes with a bill payment's save: on, the mark above; off,
// it takes an edited payment's mark away, which is refused before the save
// once the payment went into a file. None when there is nothing to change.
export async function achMarkWrite(editedId: number | null, on: boolean): Promise<Write | null> {
  if (on) return MARK_FOR_ACH;
  const mark = editedId === null ? null : await achMark(editedId);
  if (!mark) return null;
  if (mark.batch_id != null) throw new Error(IN_A_FILE_TEXT);
  return { sql: 'DELETE FROM ach_payments WHERE payment_id = $1 AND batch_id IS NULL', params: [SAVED_ID] };
}

// The payments waiting for a file, their payees' account numbers opened.
export async function achWaiting(): Promise<AchWaitingRow[]> {
  const db = await getDatabase();
  return decryptFields(await db.select<AchWaitingRow>(ACH_WAITING_SQL), ['bank_account']);
}

export async function achBatches(): Promise<AchBatchRow[]> {
  const db = await getDatabase();
  return db.select<AchBatchRow>(ACH_BATCHES_SQL);
}

// The file's text holds account numbers: it is protected before it leaves
// the page, and the back end refuses a text that is not.
export async function recordAchBatch(batch: AchBatchInput): Promise<number> {
  const [contents] = await encryptSensitive([batch.contents]);
  return invoke<number>('record_ach_batch', { batch: { ...batch, contents } });
}

export async function achBatchContents(id: number): Promise<string> {
  const db = await getDatabase();
  const rows = await db.select<{ contents: string }>('SELECT contents FROM ach_batches WHERE id = $1', [id]);
  if (rows.length === 0) throw new Error(FILE_GONE_TEXT);
  const [opened] = await decryptValues([rows[0].contents]);
  if (!opened || isEncryptedValue(opened)) throw new Error(FILE_LOCKED_TEXT);
  return opened;
}

export async function deleteAchBatch(id: number): Promise<void> {
  const db = await getDatabase();
  await db.execute('DELETE FROM ach_batches WHERE id = $1', [id]);
}

// created_at is the database's UTC time; a local day is the UTC span between
// its two midnights.
export function localDayUtcBounds(localDate: string): [string, string] {
  const [y, m, d] = localDate.split('-').map(Number);
  const sqlTime = (date: Date) => date.toISOString().slice(0, 19).replace('T', ' ');
  return [sqlTime(new Date(y, m - 1, d)), sqlTime(new Date(y, m - 1, d + 1))];
}

// How many files were made on the local day a new file's header names, so
// two files of one day never share a file ID letter.
export async function achFilesMadeOn(localDate: string): Promise<number> {
  const db = await getDatabase();
  const rows = await db.select<{ made: number }>(ACH_FILES_BETWEEN_SQL, localDayUtcBounds(localDate));
  return rows[0]?.made ?? 0;
}
