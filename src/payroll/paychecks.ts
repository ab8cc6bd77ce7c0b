import { getDatabase } from '../db';

// The pay run a paycheck belongs to, which is where it is edited.
export async function payRunOfPaycheck(transactionId: number): Promise<number | null> {
  const db = await getDatabase();
  const rows = await db.select<{ pay_run_id: number | null }>('SELECT pay_run_id FROM paychecks WHERE transaction_id = $1', [transactionId]);
  return rows[0]?.pay_run_id ?? null;
}
