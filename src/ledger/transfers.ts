// A transfer moves money between two balance-sheet accounts: the from line
// is credited, the to line debited.
import { formatMoney, parseMoney } from '../format';
import type { SplitInput } from './types';

export interface TransferSides {
  fromAccountId: number | null;
  toAccountId: number | null;
  amount: string;
}

export function transferSides(splits: readonly SplitInput[]): TransferSides {
  const from = splits.find((s) => s.amount < 0);
  const to = splits.find((s) => s.amount > 0);
  if (splits.length !== 2 || !from || !to) return { fromAccountId: null, toAccountId: null, amount: '' };
  return { fromAccountId: from.accountId, toAccountId: to.accountId, amount: formatMoney(to.amount, false) };
}

export function transferSplits(sides: TransferSides): { splits: SplitInput[]; errors: string[] } {
  const errors: string[] = [];
  if (sides.fromAccountId === null) errors.push('Choose the account the money comes from.');
  if (sides.toAccountId === null) errors.push('Choose the account the money goes to.');
  if (sides.fromAccountId !== null && sides.fromAccountId === sides.toAccountId) errors.push('Choose two different accounts.');
  const amount = parseMoney(sides.amount);
  if (amount === null || amount <= 0) errors.push('Enter an amount greater than zero.');
  if (errors.length > 0) return { splits: [], errors };
  return {
    splits: [
      { accountId: sides.fromAccountId!, amount: -amount! },
      { accountId: sides.toAccountId!, amount: amount! },
    ],
    errors,
  };
}
