// The opening entries of the year so far: the journal entries dated before
// the books' start whose memo begins "Opening balance" and that hold only
// income and expense lines balanced on the Opening Balance Equity account.
// A trial-balance import writes them; splitting the year into months
// replaces them.
import { selectRows } from '../db';
import { OPENING_BALANCE_EQUITY } from '../ledger';

export interface OpeningEntriesBefore {
  ids: number[];
  // Per income or expense account, the total of its lines in those entries.
  totals: Map<number, number>;
}

export async function openingEntriesBefore(date: string): Promise<OpeningEntriesBefore> {
  const rows = await selectRows<{ transaction_id: number; account_id: number; total: number }>(
    `WITH opening AS (
       SELECT t.id FROM transactions t
        WHERE t.kind = 'journal' AND t.date < $1 AND substr(t.memo, 1, 15) = 'Opening balance'
          AND EXISTS (SELECT 1 FROM splits s JOIN accounts a ON a.id = s.account_id
                       WHERE s.transaction_id = t.id AND a.type IN ('income', 'expense'))
          AND NOT EXISTS (SELECT 1 FROM splits s JOIN accounts a ON a.id = s.account_id
                           WHERE s.transaction_id = t.id AND a.type NOT IN ('income', 'expense')
                             AND NOT (a.type = 'equity' AND a.name = $2)))
     SELECT o.id AS transaction_id, s.account_id, SUM(s.amount) AS total
       FROM opening o JOIN splits s ON s.transaction_id = o.id JOIN accounts a ON a.id = s.account_id
      WHERE a.type IN ('income', 'expense')
      GROUP BY o.id, s.account_id`,
    [date, OPENING_BALANCE_EQUITY],
  );
  const ids = new Set<number>();
  const totals = new Map<number, number>();
  for (const row of rows) {
    ids.add(row.transaction_id);
    totals.set(row.account_id, (totals.get(row.account_id) ?? 0) + row.total);
  }
  return { ids: [...ids], totals };
}
