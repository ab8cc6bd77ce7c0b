// Which parts of a line can be changed right in the register, and the
// transaction that such a change gives.
import { isBalanceSheetType, isBankOrCard, isReceivableOrPayable, type TransactionInput } from '../ledger';

export interface EditableFields {
  date: boolean;
  payee: boolean;
  memo: boolean;
}

export const REGISTER_EDITABLE_FIELDS: Readonly<Record<string, EditableFields>> = {
  expense: { date: true, payee: true, memo: true },
  deposit: { date: true, payee: true, memo: true },
  card_credit: { date: true, payee: true, memo: true },
  transfer: { date: true, payee: false, memo: true },
  journal: { date: true, payee: false, memo: true },
  payment: { date: true, payee: false, memo: true },
  bill_payment: { date: true, payee: false, memo: true },
  refund: { date: true, payee: false, memo: true },
  vendor_refund: { date: true, payee: false, memo: true },
  invoice: { date: false, payee: false, memo: true },
  bill: { date: false, payee: false, memo: true },
  credit_memo: { date: false, payee: false, memo: true },
  vendor_credit: { date: false, payee: false, memo: true },
  paycheck: { date: false, payee: false, memo: false },
  build: { date: false, payee: false, memo: false },
  stock_adjustment: { date: false, payee: false, memo: false },
};

const NOTHING: EditableFields = { date: false, payee: false, memo: false };

export function otherLineIndex(txn: Pick<TransactionInput, 'splits'>, index: number): number | null {
  return txn.splits.length === 2 ? 1 - index : null;
}

interface AccountLike {
  id: number;
  type: string;
  subtype?: string | null;
}

export function registerEditFields(
  txn: TransactionInput,
  index: number,
  accounts: readonly AccountLike[],
  reconciled: boolean,
): EditableFields & { category: boolean } {
  const kind = txn.kind ?? 'journal';
  const fields = REGISTER_EDITABLE_FIELDS[kind] ?? NOTHING;
  const other = otherLineIndex(txn, index);
  const accountOf = (i: number) => accounts.find((a) => a.id === txn.splits[i]?.accountId);
  const otherAccount = other === null ? undefined : accountOf(other);
  const own = accountOf(index);
  const category =
    other !== null &&
    otherAccount !== undefined &&
    !isReceivableOrPayable(otherAccount) &&
    (kind === 'transfer' || (['expense', 'deposit', 'card_credit'].includes(kind) && own !== undefined && isBankOrCard(own)));
  return { ...fields, date: fields.date && !reconciled, category };
}

export function categoryChoices(txn: TransactionInput, index: number): (account: AccountLike) => boolean {
  const own = txn.splits[index]?.accountId;
  return (account) =>
    account.id !== own && !isReceivableOrPayable(account) && (txn.kind !== 'transfer' || isBalanceSheetType(account));
}

export function rowMemo(txn: TransactionInput, index: number): string {
  return txn.splits[index]?.memo || txn.memo || '';
}

export interface RowEdit {
  date: string;
  payeeId: number | null;
  memo: string;
  categoryId: number | null;
}

// The transaction with the new date and payee; the memo goes where the line
// kept it (its own memo, else the transaction's); a chosen category becomes
// the other line's account. Nothing else changes.
export function applyRowEdit(txn: TransactionInput, index: number, edit: RowEdit): TransactionInput {
  const memo = edit.memo.trim();
  const ownMemo = Boolean(txn.splits[index]?.memo);
  const other = otherLineIndex(txn, index);
  const splits = txn.splits.map((split, i) => {
    let next = split;
    if (i === index && ownMemo) {
      const { memo: _old, ...rest } = split;
      next = memo ? { ...rest, memo } : rest;
    }
    if (i === other && edit.categoryId !== null) next = { ...next, accountId: edit.categoryId };
    return next;
  });
  const result: TransactionInput = { ...txn, date: edit.date, payeeId: edit.payeeId, splits };
  if (!ownMemo) {
    delete result.memo;
    if (memo) result.memo = memo;
  }
  return result;
}
