// Open documents and credits of a customer or vendor, and what was paid on a
// document.
import { selectRows as select } from '../db';
import { CUSTOMER_CREDITS_SQL, INVOICES_SQL, VENDOR_CREDITS_SQL } from '../ledger';

export interface OpenDocument {
  id: number;
  kind: string;
  payee_id: number | null;
  payee: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  memo: string | null;
  total: number;
  paid: number;
  open: number;
  applied_here: number;
}

// Documents of a query with something open or applied by the given payment;
// `open` counts what this payment applies as still available to it.
function openOf(documentsSql: string, order: string): string {
  return `SELECT d.*, p.name AS payee,
                 COALESCE((SELECT a.amount FROM payment_applications a WHERE a.invoice_id = d.id AND a.payment_id = $2), 0) AS applied_here,
                 d.total - d.paid
                   + COALESCE((SELECT a.amount FROM payment_applications a WHERE a.invoice_id = d.id AND a.payment_id = $2), 0) AS open
            FROM (${documentsSql}) d LEFT JOIN payees p ON p.id = d.payee_id
           WHERE ($1 IS NULL OR d.payee_id = $1)
             AND (d.total - d.paid > 0 OR EXISTS (SELECT 1 FROM payment_applications a WHERE a.invoice_id = d.id AND a.payment_id = $2))
           ORDER BY ${order}`;
}

export function openCredits(kind: 'credit_memo' | 'vendor_credit', payeeId: number | null, paymentId: number | null): Promise<OpenDocument[]> {
  return select<OpenDocument>(openOf(kind === 'credit_memo' ? CUSTOMER_CREDITS_SQL : VENDOR_CREDITS_SQL, 'd.date, d.id'), [payeeId, paymentId]);
}

export function openInvoicesOf(customerId: number, paymentId: number | null): Promise<OpenDocument[]> {
  return select<OpenDocument>(openOf(INVOICES_SQL, 'd.due_date, d.date, d.id'), [customerId, paymentId]);
}

export interface PaymentOn {
  payment_id: number;
  date: string;
  amount: number;
}

export function paymentsOn(documentId: number): Promise<PaymentOn[]> {
  return select<PaymentOn>(
    `SELECT a.payment_id, t.date, a.amount FROM payment_applications a JOIN transactions t ON t.id = a.payment_id
      WHERE a.invoice_id = $1 ORDER BY t.date, t.id`,
    [documentId],
  );
}

export interface DocumentEvent {
  kind: string; // "emailed" or "reminder"
  detail: string | null; // the recipients
  at: string;
}

export function documentEvents(transactionId: number): Promise<DocumentEvent[]> {
  return select<DocumentEvent>('SELECT kind, detail, at FROM document_events WHERE transaction_id = $1 ORDER BY at, id', [transactionId]);
}
