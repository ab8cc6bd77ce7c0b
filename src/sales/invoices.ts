// Invoices as lists read them: each with its customer, total and what has been
// paid or credited on it.
import { getDatabase } from '../db';

// An invoice's total is its receivable line; what is paid is every payment or
// credit applied to it. Both for the invoice "t".
export const INVOICE_TOTAL_SQL = `COALESCE((SELECT SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id
  WHERE s.transaction_id = t.id AND a.subtype = 'receivable'), 0)`;
export const INVOICE_PAID_SQL = `COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa WHERE pa.invoice_id = t.id), 0)`;

export interface InvoiceRow {
  id: number;
  payee_id: number | null;
  number: string | null;
  date: string;
  due_date: string | null;
  memo: string | null;
  total: number;
  paid: number;
  customer: string | null;
}

// Every invoice, newest first.
export async function loadInvoices(): Promise<InvoiceRow[]> {
  const db = await getDatabase();
  return db.select<InvoiceRow>(
    `SELECT t.id, t.payee_id, t.reference AS number, t.date, t.due_date, t.memo,
            ${INVOICE_TOTAL_SQL} AS total, ${INVOICE_PAID_SQL} AS paid, p.name AS customer
       FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
      WHERE t.kind = 'invoice'
      ORDER BY t.date DESC, t.id DESC`,
  );
}
