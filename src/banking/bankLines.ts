// The bank lines tied to transactions, as the transaction forms and the
// register show them.
import { getDatabase } from '../db';
import type { BankMatch } from '../ui';

// Added or matched lines tied to any of the transactions, directly or
// through their matches, with the transaction that ties each one.
export async function bankLinesOfTransactions(transactionIds: readonly number[]): Promise<BankMatch[]> {
  if (transactionIds.length === 0) return [];
  const db = await getDatabase();
  return db.select<BankMatch>(
    `SELECT DISTINCT b.id, b.account_id, a.name AS account, b.date, b.amount, b.description, b.status,
            COALESCE(b.transaction_id, m.transaction_id) AS transaction_id
       FROM bank_lines b JOIN accounts a ON a.id = b.account_id
       LEFT JOIN bank_line_matches m ON m.bank_line_id = b.id
      WHERE b.status IN ('added', 'matched')
        AND (b.transaction_id IN (SELECT value FROM json_each($1)) OR m.transaction_id IN (SELECT value FROM json_each($1)))
      ORDER BY b.date, b.id`,
    [JSON.stringify(transactionIds)],
  );
}
