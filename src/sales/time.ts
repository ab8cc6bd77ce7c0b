// Hours worked, as other screens read them: time entries keep whole minutes.
import { getDatabase } from '../db';

// Hours rounded to two decimals (100 minutes are 1.67).
export function minutesToHours(minutes: number): number {
  return Math.round((minutes / 60) * 100) / 100;
}

export interface UnbilledTime {
  minutes: number;
  value: number; // cents, at each entry's service price
  customers: number;
}

// Billable time not yet on an invoice: its minutes, its value (an entry
// without a service price is worth nothing) and how many customers it is for.
export async function unbilledTime(): Promise<UnbilledTime> {
  const db = await getDatabase();
  const [row] = await db.select<UnbilledTime>(
    `SELECT COALESCE(SUM(e.minutes), 0) AS minutes,
            COALESCE(SUM(CASE WHEN p.price IS NULL THEN 0 ELSE ROUND(e.minutes * p.price / 60.0) END), 0) AS value,
            COUNT(DISTINCT e.customer_id) AS customers
       FROM time_entries e LEFT JOIN products p ON p.id = e.product_id
      WHERE e.billable = 1 AND e.billed_invoice_id IS NULL`,
  );
  return { minutes: Number(row?.minutes ?? 0), value: Number(row?.value ?? 0), customers: Number(row?.customers ?? 0) };
}

// Minutes of time entered per person between two dates (both included).
export async function minutesByPerson(from: string, to: string): Promise<Map<number, number>> {
  const db = await getDatabase();
  const rows = await db.select<{ person_id: number; minutes: number }>(
    'SELECT person_id, SUM(minutes) AS minutes FROM time_entries WHERE date >= $1 AND date <= $2 GROUP BY person_id',
    [from, to],
  );
  return new Map(rows.map((r) => [r.person_id, Number(r.minutes)]));
}
