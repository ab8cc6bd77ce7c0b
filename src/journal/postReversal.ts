import { SAVED_ID, savedOf } from '../db';
import { reverseSplits, saveTransaction, type TransactionInput, type TransactionSave } from '../ledger';

const reversedMemo = (txn: TransactionInput, id: number | string) => (txn.memo ? `Reverses #${id}: ${txn.memo}` : `Reverses #${id}`);

// The entry that undoes another on a later day: the same lines with every
// amount turned round, numbered after it with an R.
function reversalOf(txn: TransactionInput, memo: string, date: string): TransactionInput {
  // The reversal is a new entry: its lines are new lines, not the reversed
  // entry's own.
  const splits = reverseSplits(txn.splits).map(({ id: _id, ...split }) => split);
  return { kind: 'journal', date, ...(txn.reference ? { reference: `${txn.reference}R` } : {}), memo, splits };
}

// Posts the reversal of a saved entry; answers its id.
export function postReversal(txn: TransactionInput, id: number, date: string): Promise<number> {
  return saveTransaction(reversalOf(txn, reversedMemo(txn, id), date));
}

// The reversal of an entry saved in the same call, at `place` among its
// saves: its memo names the entry once the entry has its id.
export function reversalSave(txn: TransactionInput, place: number, date: string): TransactionSave {
  const suffix = txn.memo ? `: ${txn.memo}` : '';
  return {
    txn: reversalOf(txn, reversedMemo(txn, '?'), date),
    also: [{ sql: "UPDATE transactions SET memo = 'Reverses #' || $1 || $2 WHERE id = $3", params: [savedOf(place), suffix, SAVED_ID] }],
  };
}
