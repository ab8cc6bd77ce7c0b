// Every bill with what it totals, what has been paid and its vendor.
import { getDatabase } from '../db';
import { BILLS_SQL, TRANSACTION_TOTAL_SQL } from '../ledger';

export interface BillListRow {
  id: number;
  payee_id: number | null;
  vendor: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  memo: string | null;
  total: number;
  paid: number;
}

export const ALL_BILLS_SQL = `SELECT b.*, p.name AS vendor FROM (${BILLS_SQL}) b LEFT JOIN payees p ON p.id = b.payee_id ORDER BY b.date DESC, b.id DESC`;

export async function loadBills(): Promise<BillListRow[]> {
  const db = await getDatabase();
  return db.select<BillListRow>(ALL_BILLS_SQL);
}

// What a bills file is checked against: every bill and vendor credit in the
// books with its vendor, number and total, and the date the books start.
export interface BillsFileContext {
  existing: { kind: string; payeeId: number | null; reference: string | null; date: string; total: number }[];
  booksStart: string | null;
  rememberedCategories: string | null;
}

export const EXISTING_BILLS_SQL = `SELECT t.kind, t.payee_id AS payeeId, t.reference, t.date, ${TRANSACTION_TOTAL_SQL} AS total
FROM transactions t WHERE t.kind IN ('bill', 'vendor_credit')`;

export async function loadBillsFileContext(): Promise<BillsFileContext> {
  const db = await getDatabase();
  const [existing, settings] = await Promise.all([
    db.select<BillsFileContext['existing'][number]>(EXISTING_BILLS_SQL),
    db.select<{ key: string; value: string | null }>("SELECT key, value FROM settings WHERE key IN ('books_start', 'bill_file_categories')"),
  ]);
  const setting = (key: string) => settings.find((s) => s.key === key)?.value ?? null;
  return { existing, booksStart: setting('books_start'), rememberedCategories: setting('bill_file_categories') };
}
