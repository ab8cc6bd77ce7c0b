// What the go-to search reads only once it is opened: the payees, the
// transactions and the help guides. Loaded the first time it opens, so none
// of it is in the page's first script.
import { recentTransactions, searchTransactions, transactionTitle, type TransactionSummary } from '../../ledger';

export { loadPayees } from '../../ledger';
export { searchHelp } from '../../help';

export interface FoundTransaction extends TransactionSummary {
  title: string;
}

// The latest transactions for an empty search, else those matching the text.
export async function findTransactions(text: string): Promise<FoundTransaction[]> {
  const rows = text === '' ? await recentTransactions(10) : await searchTransactions(text, 20);
  return rows.map((row) => ({ ...row, title: transactionTitle(row.kind, row.reference) }));
}
