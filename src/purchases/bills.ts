// Every bill with what it totals, what has been paid and its vendor.
import { getDatabase } from '../db';
import { BILLS_SQL } from '../ledger';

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
