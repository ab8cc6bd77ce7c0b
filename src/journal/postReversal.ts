import { reverseSplits, saveTransaction, type TransactionInput } from '../ledger';

// The entry that undoes another on a later day: the same lines with every
// amount turned round, numbered after it with an R.
export function postReversal(txn: TransactionInput, id: number, date: string): Promise<number> {
  const memo = txn.memo ? `Reverses #${id}: ${txn.memo}` : `Reverses #${id}`;
  // The reversal is a new entry: its lines are new lines, not the reversed
  // entry's own.
  const splits = reverseSplits(txn.splits).map(({ id: _id, ...split }) => split);
  return saveTransaction({
    kind: 'journal',
    date,
    ...(txn.reference ? { reference: `${txn.reference}R` } : {}),
    memo,
    splits,
  });
}
