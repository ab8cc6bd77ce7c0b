// The bank lines tied to transactions, as the transaction forms' "In the
// bank" panel and the register show them.
import { getDatabase } from '../db';
import type { BankMatch } from '../ui';

interface TiedRow extends Omit<BankMatch, 'transaction_id'> {
  own: number | null;
  matched: number | null;
}

// Added or matched lines tied to any of the transactions, directly or
// through their match rows, once each, by date then id. Each names the
// transaction that ties it: its own when that is one of the given ones, else
// the first given one a match row names; so a line matched to a form's
// transaction and another one never reads as matched to a payment.
export async function bankMatchesFor(transactionIds: readonly number[]): Promise<BankMatch[]> {
  if (transactionIds.length === 0) return [];
  const db = await getDatabase();
  const rows = await db.select<TiedRow>(
    `SELECT b.id, b.account_id, a.name AS account, b.date, b.amount, b.description, b.status,
            b.transaction_id AS own, m.transaction_id AS matched
       FROM bank_lines b JOIN accounts a ON a.id = b.account_id
       LEFT JOIN bank_line_matches m ON m.bank_line_id = b.id
      WHERE b.status IN ('added', 'matched')
        AND (b.transaction_id IN (SELECT value FROM json_each($1)) OR m.transaction_id IN (SELECT value FROM json_each($1)))
      ORDER BY b.date, b.id`,
    [JSON.stringify(transactionIds)],
  );
  const rank = (id: number | null) => (id === null ? -1 : transactionIds.indexOf(id));
  // The earlier of two ties among the given transactions.
  const earlier = (a: number, b: number | null) => (b !== null && rank(b) >= 0 && (rank(a) < 0 || rank(b) < rank(a)) ? b : a);
  const lines = new Map<number, BankMatch>();
  for (const { own, matched, ...line } of rows) {
    const seen = lines.get(line.id)?.transaction_id ?? own ?? matched!;
    const tie = own !== null && rank(own) >= 0 ? own : earlier(seen, matched);
    lines.set(line.id, { ...line, transaction_id: tie });
  }
  return [...lines.values()];
}

export { bankMatchesFor as bankLinesOfTransactions };
