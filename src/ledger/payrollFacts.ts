// What the books say about payroll, for the screens that change with it
// (the reports' catalogue and their "last payroll" period).
import { getDatabase } from '../db';

export const HAS_PAYROLL_SQL =
  'SELECT EXISTS (SELECT 1 FROM paychecks) OR EXISTS (SELECT 1 FROM payroll_tax_payments) AS found';

export const LAST_PAYROLL_DATE_SQL = `SELECT MAX(t.date) AS date
FROM paychecks p
JOIN transactions t ON t.id = p.transaction_id
WHERE t.voided_at IS NULL`;

// Whether any paycheck or payroll tax payment is recorded.
export async function hasPayroll(): Promise<boolean> {
  const db = await getDatabase();
  const rows = await db.select<{ found: number }>(HAS_PAYROLL_SQL);
  return Boolean(rows[0]?.found);
}

// The date of the newest paycheck that is not voided, or null.
export async function lastPayrollDate(): Promise<string | null> {
  const db = await getDatabase();
  const rows = await db.select<{ date: string | null }>(LAST_PAYROLL_DATE_SQL);
  return rows[0]?.date ?? null;
}
