// Where a saved bill or vendor credit stands: what paid it, what is still
// owed or available, and the payments planned for it.
import { getDatabase } from '../db';
import { formatDate, formatMoney } from '../format';
import { BILLS_SQL } from '../ledger';

export interface AppliedPayment {
  id: number;
  kind: string;
  reference: string | null;
  date: string;
  amount: number;
}

// The payments and credits applied to a bill, oldest first.
export async function paymentsOfBill(billId: number): Promise<AppliedPayment[]> {
  const db = await getDatabase();
  return db.select<AppliedPayment>(
    `SELECT t.id, t.kind, t.reference, t.date, pa.amount
     FROM payment_applications pa JOIN transactions t ON t.id = pa.payment_id
     WHERE pa.invoice_id = $1 ORDER BY t.date, t.id`,
    [billId],
  );
}

export interface CreditUse {
  // Applied to the vendor's bills.
  applied: number;
  // Paid back by the vendor (refunds apply to the credit).
  refunded: number;
}

export async function creditUse(creditId: number): Promise<CreditUse> {
  const db = await getDatabase();
  const [row] = await db.select<CreditUse>(
    `SELECT COALESCE((SELECT SUM(amount) FROM payment_applications WHERE payment_id = $1), 0) AS applied,
            COALESCE((SELECT SUM(amount) FROM payment_applications WHERE invoice_id = $1), 0) AS refunded`,
    [creditId],
  );
  return row ?? { applied: 0, refunded: 0 };
}

// How one applied payment is named in the status line.
export function appliedPaymentLabel(payment: AppliedPayment): string {
  const noun = payment.kind === 'vendor_credit' ? 'credit' : 'payment';
  return `${noun} ${payment.reference?.trim() || formatDate(payment.date)}`;
}

export function billBalanceText(total: number, paid: number, plans: readonly { amount: number; pay_date: string }[]): string {
  return `Balance ${formatMoney(total - paid)}${plans.map((p) => ` · ${formatMoney(p.amount)} scheduled for ${formatDate(p.pay_date)}`).join('')}`;
}

// "Credit 100.00 · applied 60.00 · refunded 10.00 · available 30.00".
export function creditStatusText(total: number, use: CreditUse): string {
  const available = total - use.applied - use.refunded;
  return [
    `Credit ${formatMoney(total)}`,
    use.applied > 0 ? `applied ${formatMoney(use.applied)}` : null,
    use.refunded > 0 ? `refunded ${formatMoney(use.refunded)}` : null,
    `available ${formatMoney(available)}`,
  ]
    .filter((part): part is string => part !== null)
    .join(' · ');
}

// What a saved bill still owes after its payments and credits.
export async function billOwes(billId: number): Promise<number> {
  const db = await getDatabase();
  const [row] = await db.select<{ open: number }>(`SELECT b.total - b.paid AS open FROM (${BILLS_SQL}) b WHERE b.id = $1`, [billId]);
  return row?.open ?? 0;
}
